#pragma once

#include <QString>
#include <QStringList>

// The choices of the summary request form: the kinds of summary and the categories, as the codes the
// server takes, in the order the form offers them, with the labels it shows.
namespace summary_request_options {

// "AUTO", "TASKS", ... "INSIGHTS" (11 codes).
const QStringList& typeCodes();
// "ALL" (no restriction) and the 56 category codes (57 in all).
const QStringList& categoryCodes();

// "TASKS" reads "Tasks".
QString typeLabel(const QString& code);
// Underscores read " and ", every word capitalised but AI: "DATA_AI" reads "Data And AI".
QString categoryLabel(const QString& code);

} // namespace summary_request_options
