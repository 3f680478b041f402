/*
 * Switches one area between loading, empty, error and content pages, kept in a stacked layout. The
 * show calls, and the setters that replace a page or change how pages appear, end in enter(),
 * which records the state, decides which pages are visible, raises the right one and emits
 * stateChanged. Normally one page shows; while loading, the content may stay visible beneath a
 * dimmed backdrop. The view owns its content and any custom empty view, and deletes them when they
 * are replaced.
 */
#include "ui/state_view.h"

#include "ui/button.h"
#include "ui/spinner.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace ui {

// Dims what lies under it and holds the spinner; see-through to the mouse so nothing below is
// clickable only by accident of layout.
class StateView::Backdrop : public QWidget {
public:
    explicit Backdrop(QWidget* parent)
        : QWidget(parent)
        , text_(new QLabel(this)) {
        auto* column = new QVBoxLayout(this);
        column->addStretch();
        column->addWidget(new Spinner(this), 0, Qt::AlignHCenter);
        column->addWidget(text_, 0, Qt::AlignHCenter);
        column->addStretch();
        text_->setTextFormat(Qt::PlainText);
        text_->hide();
    }
    QLabel* text() const { return text_; }
    // The colour comes in with each call, so enter() has to run again after a style change for the
    // new backdrop to show.
    void setDimmed(bool dimmed, const QColor& colour) {
        dimmed_ = dimmed;
        colour_ = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!dimmed_)
            return;
        QPainter p(this);
        p.fillRect(rect(), colour_);
    }

private:
    QLabel* text_;
    bool dimmed_ = false;
    QColor colour_;
};

namespace {

QLabel* centredText(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // Messages are shown literally, so markup in a text is not interpreted.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

StateView::StateView(QWidget* parent)
    : QWidget(parent)
    , style_(StateViewStyle::defaults())
    , pages_(new QStackedLayout(this))
    , loadingPage_(new QWidget(this))
    , backdrop_(new Backdrop(loadingPage_))
    , errorPage_(new QWidget(this))
    , errorLabel_(centredText(errorPage_))
    , retry_(new Button(tr("Retry"), ButtonKind::Outlined, errorPage_))
    , emptyLabel_(centredText(this))
    , emptyView_(emptyLabel_) {
    auto* loadingColumn = new QVBoxLayout(loadingPage_);
    loadingColumn->setContentsMargins(0, 0, 0, 0);
    loadingColumn->addWidget(backdrop_);

    // The message wraps within a column of bounded width in the middle of the page; a wrapped label only
    // gets its full height when the layout hands it the whole width of that column.
    auto* errorBox = new QWidget(errorPage_);
    errorBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    errorBox->setMaximumWidth(style_.maxTextWidth);
    auto* errorColumn = new QVBoxLayout(errorBox);
    errorColumn->addWidget(errorLabel_);
    errorColumn->addWidget(retry_, 0, Qt::AlignHCenter);
    auto* errorRow = new QHBoxLayout;
    errorRow->addStretch();
    // The box has the only stretch factor and takes the width first; the spacers at its sides
    // share what is left beyond its maximum width and so centre it.
    errorRow->addWidget(errorBox, 1);
    errorRow->addStretch();
    auto* errorPageColumn = new QVBoxLayout(errorPage_);
    errorPageColumn->addStretch();
    errorPageColumn->addLayout(errorRow);
    errorPageColumn->addStretch();
    connect(retry_, &QAbstractButton::clicked, this, &StateView::retryRequested);

    // Loading sits on top of the others, so it can stand over the content while that stays in place.
    pages_->setStackingMode(QStackedLayout::StackAll);
    pages_->addWidget(emptyLabel_);
    pages_->addWidget(errorPage_);
    pages_->addWidget(loadingPage_);
    applyStyle();
    // Begins in the loading state; the signal sent here reaches nobody, as no one can connect
    // before the constructor ends.
    enter(State::Loading);
}

void StateView::setContent(QWidget* content) {
    // Setting the same widget again must stop here, or it would be deleted and then used.
    if (content_ == content)
        return;
    delete content_;
    content_ = content;
    if (content_)
        pages_->insertWidget(0, content_);
    // The new page needs its visibility set for the present state; this also emits stateChanged
    // again although the state is the same.
    enter(state_);
}

void StateView::setEmptyView(QWidget* view) {
    if (!view || view == emptyView_)
        return;
    // The built-in label is kept even when replaced, because setEmptyText(), emptyText() and
    // applyStyle() still use it; enter() hides it along with the other pages not in use.
    if (emptyView_ != emptyLabel_)
        delete emptyView_;
    emptyView_ = view;
    pages_->addWidget(emptyView_);
    enter(state_);
}

void StateView::setEmptyText(const QString& text) {
    emptyLabel_->setText(text);
}

void StateView::setLoadingText(const QString& text) {
    backdrop_->text()->setText(text);
    // An empty label is hidden, so the column leaves no gap for it and the spinner stays centred.
    backdrop_->text()->setVisible(!text.isEmpty());
}

QString StateView::loadingText() const {
    return backdrop_->text()->text();
}

void StateView::setKeepContentWhileLoading(bool keep) {
    keepContent_ = keep;
    enter(state_);
}

void StateView::setStateViewStyle(const StateViewStyle& style) {
    style_ = style;
    applyStyle();
    enter(state_);
}

void StateView::applyStyle() {
    const QFont font = textFont(style_.textSize);
    backdrop_->text()->setFont(font);
    backdrop_->layout()->setSpacing(style_.spacing);
    // Adding the label to the column's layout made the bounded box its parent, so this limits the
    // box and not the whole error page.
    errorLabel_->parentWidget()->setMaximumWidth(style_.maxTextWidth);
    errorLabel_->parentWidget()->layout()->setSpacing(style_.spacing);
    for (QLabel* label : {errorLabel_, emptyLabel_}) {
        label->setFont(font);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, label == errorLabel_ ? style_.errorText : style_.text);
        label->setPalette(palette);
    }
}

void StateView::showLoading() {
    enter(State::Loading);
}

void StateView::showEmpty() {
    enter(State::Empty);
}

void StateView::showError(const QString& message) {
    // The message is set before the state changes, so a receiver of stateChanged already reads the
    // new one from errorText().
    errorLabel_->setText(message);
    enter(State::Error);
}

void StateView::showContent() {
    enter(State::Content);
}

QString StateView::errorText() const {
    return errorLabel_->text();
}

QString StateView::emptyText() const {
    return emptyLabel_->text();
}

QWidget* StateView::pageFor(State state) const {
    switch (state) {
    case State::Loading:
        return loadingPage_;
    case State::Empty:
        return emptyView_;
    case State::Error:
        return errorPage_;
    case State::Content:
        // May be null when no content has been set; enter() then shows no page.
        return content_;
    }
    return nullptr;
}

void StateView::enter(State state) {
    state_ = state;
    // All three conditions are needed: with no content, or with keeping turned off, the loading
    // page stands alone and undimmed.
    const bool overContent = state == State::Loading && keepContent_ && content_;
    backdrop_->setDimmed(overContent, style_.backdrop);
    QWidget* const top = pageFor(state);
    for (int i = 0; i < pages_->count(); ++i) {
        QWidget* page = pages_->widget(i);
        // The stacking mode would show all pages together, so each one is shown or hidden by hand.
        // Loading over kept content leaves two visible; other cases leave at most one.
        page->setVisible(page == top || (overContent && page == content_));
    }
    if (top) {
        top->raise();
        pages_->setCurrentWidget(top);
    }
    // Sent last, when the pages already match the state, and on each call, even one that enters
    // the same state again.
    emit stateChanged(state);
}

} // namespace ui
