#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The fixed texts of the two legal screens: a title, the effective date line and numbered sections of
// bullet points. `contact` is the support address the "Contact Us" sections give.
struct LegalSection {
    QString title;
    QStringList items;
};

struct LegalText {
    QString title;
    QString effectiveDate;
    QList<LegalSection> sections;
};

LegalText privacyPolicyText(const QString& contact);
LegalText termsOfServiceText(const QString& contact);

// One bullet line as the screens show it: "• " and the item.
QString bulletLine(const QString& item);
