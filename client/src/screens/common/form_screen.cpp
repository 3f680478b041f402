/*
 * Frames a form screen with a title bar and a paywall around its content, and turns the bar's
 * buttons into closing or a signal. The constructor only stores the context; a subclass must call
 * buildFrame() to get any widgets.
 */
#include "screens/common/form_screen.h"

#include "ui/app_bar.h"
#include "ui/button.h"
#include "ui/navigation.h"

FormScreen::FormScreen(ScreenContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context) {}

void FormScreen::buildFrame(const QString& title, const QString& mainAction,
                            SignInPaywall::ContentFactory content) {
    const GuardedScreen frame =
        frameGuardedScreen(*this, context_, title, std::move(content), [this, &mainAction](ui::AppBar& bar) {
            cancel_ = bar.addTextAction(tr("Cancel"));
            main_ = bar.addTextAction(mainAction, ui::AppBar::TextAction::Main);
            connect(cancel_, &QAbstractButton::clicked, this, &FormScreen::close);
            connect(main_, &QAbstractButton::clicked, this, &FormScreen::mainActionTriggered);
        });
    bar_ = frame.bar;
    paywall_ = frame.paywall;
}

// Needs buildFrame() to have created the main button, as main_ is null before. "Cancel" stays
// enabled, so the user can leave during a request.
void FormScreen::setBusy(bool busy) {
    busy_ = busy;
    main_->setEnabled(!busy);
}

void FormScreen::close() {
    navigation::closeScreen(this);
}
