#include "screens/session/app_auth.h"

#include "identity/identity_client.h"
#include "ui/spinner.h"
#include "ui/theme.h"

#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// The dimmed backdrop with a centred spinner shown while the identity client loads.
class LoadingBackdrop : public QWidget {
public:
    explicit LoadingBackdrop(QWidget* parent = nullptr)
        : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new ui::Spinner(this), 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), ui::color(ui::tokens::Scrim));
    }
};

} // namespace

AppAuth::AppAuth(ScreenContext& context, QWidget* child, QWidget* parent)
    : QWidget(parent)
    , client_(&context.identity)
    , child_(child)
    , loading_(new LoadingBackdrop(this))
    , layout_(new QStackedLayout(this)) {
    layout_->addWidget(loading_);
    if (child_)
        layout_->addWidget(child_);
    if (client_)
        connect(client_, &identity::IdentityClient::changed, this, &AppAuth::render);
    render();
}

void AppAuth::render() {
    const bool loading = client_ && !client_->isReady();
    layout_->setCurrentWidget(loading || !child_ ? loading_ : child_);
}
