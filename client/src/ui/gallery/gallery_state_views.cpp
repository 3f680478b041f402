/*
 * Builds a row of sample state views, one for each state the screens can show, plus one that
 * reloads over content. textual samples are made up here, so no service is asked. Each view is put
 * into its state first, then boxed with its caption by framed(), and the finished row goes to
 * section() for its title.
 */
#include "service/rest_error.h"
#include "service/user_message.h"
#include "ui/card.h"
#include "ui/empty_state.h"
#include "ui/gallery/gallery_section.h"
#include "ui/gallery/gallery_sections.h"
#include "ui/state_view.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace gallery {

namespace {

// The box's layout takes ownership of the caption and the view. The fixed size keeps the samples
// alike whatever each state holds; five of them need 1100 pixels plus the gaps.
QWidget* framed(const QString& name, ui::StateView* view) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(caption(name));
    view->setFixedSize(220, 150);
    column->addWidget(view);
    return box;
}

// Returns a new card on each call, because a widget can sit under only one parent and two samples
// need content.
QWidget* sampleContent() {
    auto* card = new ui::Card;
    auto* label = new QLabel(QStringLiteral("Deep work needs long, undisturbed blocks of time."), card);
    label->setWordWrap(true);
    auto* column = new QVBoxLayout(card);
    column->addWidget(label);
    return card;
}

} // namespace

QWidget* stateViewSection() {
    auto* row = new QHBoxLayout;
    row->setSpacing(ui::tokens::SpaceM);

    auto* loading = new ui::StateView;
    loading->showLoading();
    auto* reloading = new ui::StateView;
    // Content and the keep flag are set before showLoading(), so there is something to keep when
    // loading starts.
    reloading->setContent(sampleContent());
    reloading->setKeepContentWhileLoading(true);
    reloading->showLoading();
    auto* empty = new ui::StateView;
    empty->setEmptyView(
        new ui::EmptyState({QStringLiteral("bookmark_border"), 48, QStringLiteral("Bookmark")},
                           QStringLiteral("No Highlights Found"),
                           QStringLiteral("You don't have any highlights for this date.")));
    empty->showEmpty();
    auto* error = new ui::StateView;
    error->showError(userMessage(RestError::sending(QNetworkReply::ConnectionRefusedError, {})));
    auto* content = new ui::StateView;
    content->setContent(sampleContent());
    content->showContent();

    row->addWidget(framed(QStringLiteral("loading"), loading));
    row->addWidget(framed(QStringLiteral("reloading over content"), reloading));
    row->addWidget(framed(QStringLiteral("empty"), empty));
    row->addWidget(framed(QStringLiteral("error, userMessage()"), error));
    row->addWidget(framed(QStringLiteral("content"), content));
    // The stretch takes the spare width, so the samples stay together on the left.
    row->addStretch(1);
    return section(QStringLiteral("State view"), row);
}

} // namespace gallery
