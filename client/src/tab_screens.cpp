/*
 * Builds the common frame of the tab screens: an app bar on top and an empty body below it, both
 * inside an AppAuth scope that fills the screen. The subclasses add nothing but the key that tells
 * the screens apart.
 */
#include "tab_screens.h"

#include "app_auth.h"
#include "tab_app_bar.h"

#include <QVBoxLayout>

TabScreen::TabScreen(const QString& screenKey, QWidget* parent)
    : QWidget(parent)
    , screenKey_(screenKey)
    , appBar_(nullptr)
    , body_(new QWidget) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* scope = new AppAuth(content, this);
    appBar_ = new TabAppBar(content);
    column->addWidget(appBar_);
    // The stretch of 1 hands the body all the height the bar does not take.
    column->addWidget(body_, 1);
    body_->setParent(content);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scope);
}

SmartHighlightScreen::SmartHighlightScreen(QWidget* parent)
    : TabScreen(QStringLiteral("SmartHighlightScreen"), parent) {}

LibraryHighlightsScreen::LibraryHighlightsScreen(QWidget* parent)
    : TabScreen(QStringLiteral("LibraryHighlightsScreen"), parent) {}

SummarizationScreen::SummarizationScreen(QWidget* parent)
    : TabScreen(QStringLiteral("SummarizationScreen"), parent) {}

SettingsScreen::SettingsScreen(QWidget* parent)
    : TabScreen(QStringLiteral("SettingsScreen"), parent) {}
