#include "views/welcome/WelcomeFlowView.h"

#include "views/widgets/Divider.h"
#include "views/widgets/RoundedBox.h"
#include "views/widgets/SystemColors.h"
#include "views/welcome/WelcomeAccessibilityStep.h"
#include "views/welcome/WelcomeButton.h"
#include "views/welcome/WelcomeProgressDots.h"
#include "views/welcome/WelcomeStepHeading.h"
#include "views/welcome/WelcomeWatchStep.h"
#include "services/input/SelectionPermission.h"
#include "utilities/Settings.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// A borderless scroll area with no keyboard stop of its own: the controls
// inside take the focus, and it scrolls to them. What it holds is drawn on
// what lies behind it.
QScrollArea* plainScroll(const QString& objectName, QWidget* content, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(objectName);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    // setWidget() would paint the window colour behind the content.
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return scroll;
}

void setTextColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}
} // namespace

WelcomeFlowView::WelcomeFlowView(WelcomeActions actions, SelectionPermission& permission,
                                 TriggerManager& triggers, int totalSteps, QWidget* parent)
    : QWidget(parent), m_actions(std::move(actions)), m_permission(permission), m_triggers(triggers),
      m_totalSteps(std::max(1, totalSteps))
{
    setFixedSize(contentWidth, contentHeight);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Everything above the footer scrolls where the window is shorter than
    // the flow (a small screen), so the footer's buttons stay in sight.
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("welcomePage"));
    auto* pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    pageColumn->setSpacing(0);

    QWidget* header = buildHeader();
    header->setContentsMargins(20, 16, 20, 4);
    pageColumn->addWidget(header);

    m_dots = new WelcomeProgressDots(m_totalSteps, page);
    auto* dotsFrame = new QWidget(page);
    auto* dotsLayout = new QVBoxLayout(dotsFrame);
    dotsLayout->setContentsMargins(32, 8, 32, 16);
    dotsLayout->addWidget(m_dots);
    pageColumn->addWidget(dotsFrame);

    auto* cardFrame = new QWidget(page);
    auto* cardLayout = new QVBoxLayout(cardFrame);
    cardLayout->setContentsMargins(20, 0, 20, 12);
    cardLayout->setSpacing(0);
    m_card = buildCard();
    cardLayout->addWidget(m_card, 1);
    m_cardFrameLayout = cardLayout;
    pageColumn->addWidget(cardFrame, 1);

    m_pageScroll = plainScroll(QStringLiteral("welcomePageScroll"), page, this);
    column->addWidget(m_pageScroll, 1);

    auto* divider = new Divider(0.35, this);
    column->addWidget(divider);

    QWidget* footer = buildFooter();
    column->addWidget(footer);

    // The page keeps the size it has in the full-size flow, whatever the window's.
    page->setMinimumSize(contentWidth,
                         contentHeight - divider->maximumHeight() - footer->sizeHint().height());

    // Return is the default action only while "Continue" is shown.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (m_currentStep < m_totalSteps) {
                advance();
            }
        });
        m_returnKeys.append(shortcut);
    }

    showCurrentStep(false);
}

QWidget* WelcomeFlowView::buildHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);

    auto* identity = new QHBoxLayout();
    identity->setSpacing(10);
    const QIcon appIcon = QApplication::windowIcon();
    if (!appIcon.isNull()) {
        auto* icon = new QLabel(header);
        icon->setObjectName(QStringLiteral("appIcon"));
        icon->setPixmap(appIcon.pixmap(QSize(28, 28), devicePixelRatioF()));
        icon->setFixedSize(28, 28);
        identity->addWidget(icon);
    }
    auto* names = new QVBoxLayout();
    names->setSpacing(1);
    auto* product = new QLabel(QStringLiteral("Quillomarch"), header);
    QFont productFont = font();
    productFont.setPixelSize(13);
    productFont.setWeight(QFont::DemiBold);
    product->setFont(productFont);
    names->addWidget(product);
    auto* tagline = new QLabel(QStringLiteral("Quick setup"), header);
    QFont taglineFont = font();
    taglineFont.setPixelSize(11);
    tagline->setFont(taglineFont);
    setTextColour(tagline, SystemColors::secondary(this));
    names->addWidget(tagline);
    identity->addLayout(names);
    row->addLayout(identity);
    row->addStretch();

    auto* pill = new RoundedBox(header);
    pill->setFill(SystemColors::withOpacity(SystemColors::primary(this), 0.06));
    auto* pillLayout = new QHBoxLayout(pill);
    pillLayout->setContentsMargins(10, 5, 10, 5);
    m_stepPill = new QLabel(pill);
    m_stepPill->setObjectName(QStringLiteral("stepPill"));
    QFont pillFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    pillFont.setPixelSize(11);
    pillFont.setWeight(QFont::Medium);
    m_stepPill->setFont(pillFont);
    setTextColour(m_stepPill, SystemColors::secondary(this));
    pillLayout->addWidget(m_stepPill);
    const int pillHeight = QFontMetrics(pillFont).height() + 10;
    pill->setFixedHeight(pillHeight);
    pill->setRadius(pillHeight / 2.0);
    row->addWidget(pill, 0, Qt::AlignVCenter);
    return header;
}

QWidget* WelcomeFlowView::buildCard()
{
    auto* card = new RoundedBox(this);
    card->setObjectName(QStringLiteral("contentCard"));
    card->setRadius(14);
    card->setFill(SystemColors::controlBackground(this));
    card->setBorder(SystemColors::withOpacity(SystemColors::primary(this), 0.06), 1);
    auto* shadow = new QGraphicsDropShadowEffect(card);
    shadow->setColor(QColor(0, 0, 0, int(255 * 0.06)));
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 6);
    card->setGraphicsEffect(shadow);

    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);
    // Not a stack: the card measures the shown heading alone.
    for (int step = 1; step <= m_totalSteps; ++step) {
        auto* heading = new WelcomeStepHeading(card);
        heading->showStep(step, m_totalSteps);
        heading->hide();
        column->addWidget(heading);
        m_headings.append(heading);
    }
    m_headingGap = new QWidget(card);
    m_headingGap->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    column->addWidget(m_headingGap);

    m_bodies = new QStackedWidget(card);
    m_accessibilityStep = new WelcomeAccessibilityStep(m_permission, m_actions.onOpenAccessibilitySettings, m_bodies);
    connect(m_accessibilityStep, &WelcomeAccessibilityStep::contentChanged, this, [this] {
        if (m_card) {
            fitCard();
        }
    });
    m_bodies->addWidget(m_accessibilityStep);

    m_triggersStep = new WelcomeTriggersStep(m_triggers);
    // The cards sit on the card's own fill.
    QScrollArea* scroll = plainScroll(QStringLiteral("triggersScroll"), m_triggersStep, m_bodies);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_triggersScroll = scroll;
    m_bodies->addWidget(scroll);

    m_watchStep = new WelcomeWatchStep(m_bodies);
    m_bodies->addWidget(m_watchStep);
    column->addWidget(m_bodies, 1);
    return card;
}

QWidget* WelcomeFlowView::buildFooter()
{
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(20, 16, 20, 16);
    row->setSpacing(12);
    const QColor accent = SystemColors::accent(this);

    m_back = new WelcomeButton(QStringLiteral("Back"), WelcomeButton::secondary(), footer);
    m_back->setObjectName(QStringLiteral("backButton"));
    connect(m_back, &QPushButton::clicked, this, &WelcomeFlowView::goBack);
    row->addWidget(m_back);
    row->addStretch();

    m_skip = new WelcomeButton(QStringLiteral("Skip for now"), WelcomeButton::secondary(), footer);
    m_skip->setObjectName(QStringLiteral("skipButton"));
    connect(m_skip, &QPushButton::clicked, this, &WelcomeFlowView::advance);
    row->addWidget(m_skip);

    m_continue = new WelcomeButton(QStringLiteral("Continue"), WelcomeButton::primary(accent), footer);
    m_continue->setObjectName(QStringLiteral("continueButton"));
    connect(m_continue, &QPushButton::clicked, this, &WelcomeFlowView::advance);
    row->addWidget(m_continue);

    m_finishRow = new QWidget(footer);
    auto* finish = new QHBoxLayout(m_finishRow);
    finish->setContentsMargins(0, 0, 0, 0);
    finish->setSpacing(10);
    m_openJournal = new WelcomeButton(QStringLiteral("Open Journal"), WelcomeButton::primary(accent), m_finishRow);
    m_openJournal->setObjectName(QStringLiteral("openJournalButton"));
    connect(m_openJournal, &QPushButton::clicked, this, [this] { complete(m_actions.onOpenJournal); });
    finish->addWidget(m_openJournal);
    m_done = new WelcomeButton(QStringLiteral("Done"), WelcomeButton::secondary(), m_finishRow);
    m_done->setObjectName(QStringLiteral("doneButton"));
    connect(m_done, &QPushButton::clicked, this, [this] { complete(m_actions.onComplete); });
    finish->addWidget(m_done);
    row->addWidget(m_finishRow);
    return footer;
}

bool WelcomeFlowView::hasPermission() const
{
    return m_permission.hasAccessibilityPermission();
}

void WelcomeFlowView::advance()
{
    if (m_currentStep == 1 && !hasPermission()) {
        // The step moves on whatever the answer; the check only refreshes what step 1 showed.
        m_permission.checkAccessibilityPermission(false);
    }
    if (m_currentStep < m_totalSteps) {
        ++m_currentStep;
        showCurrentStep(true);
    }
}

void WelcomeFlowView::goBack()
{
    if (m_currentStep > 1) {
        --m_currentStep;
        showCurrentStep(true);
    }
}

void WelcomeFlowView::complete(const std::function<void()>& then)
{
    Settings::shared().setValue(SettingsKeys::hasCompletedWelcome, true);
    m_permission.startMonitoring();
    if (then) {
        // A copy: the callback closes the window and may let it go.
        std::function<void()> run = then;
        run();
    }
}

void WelcomeFlowView::accessibilityPermissionChanged()
{
    m_accessibilityStep->refresh();
    m_skip->setVisible(m_currentStep == 1 && !hasPermission());
}

void WelcomeFlowView::fitCard()
{
    const bool hug = m_currentStep != 2 && m_currentStep != 3;
    m_cardFrameLayout->setAlignment(m_card, hug ? Qt::AlignTop : Qt::Alignment());
    if (!hug) {
        m_card->setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    // The card's width is fixed by the window; its height is what the
    // heading and the step need at that width.
    const QMargins frame = m_cardFrameLayout->contentsMargins();
    const int cardWidth = contentWidth - frame.left() - frame.right();
    const QMargins padding = m_card->layout()->contentsMargins();
    const int innerWidth = cardWidth - padding.left() - padding.right();
    // A part of the step just shown or hidden has not reached its layout's
    // cached heights yet.
    m_accessibilityStep->layout()->invalidate();
    auto heightAt = [innerWidth](QWidget* widget) {
        return widget->hasHeightForWidth() ? widget->heightForWidth(innerWidth) : widget->sizeHint().height();
    };
    const int height = padding.top() + heightAt(heading()) + m_headingGap->maximumHeight() +
                       heightAt(m_accessibilityStep) + padding.bottom();
    m_card->setMaximumHeight(height);
}

void WelcomeFlowView::focusStepTitle()
{
    heading()->titleLabel()->setFocus(Qt::OtherFocusReason);
}

void WelcomeFlowView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Polished for its window now: the step's text may need other heights
    // than the ones measured when it was made.
    fitCard();
    // Put in its window after it was made, the flow lost the focus it gave
    // its step's title; the window would start on its first stop instead.
    const QWidget* focus = window()->focusWidget();
    if (!event->spontaneous() && (!focus || !isAncestorOf(focus))) {
        focusStepTitle();
    }
}

void WelcomeFlowView::triggerMethodChanged()
{
    m_triggersStep->refresh();
}

WelcomeStepHeading* WelcomeFlowView::heading() const
{
    return m_headings.at(std::clamp(m_currentStep, 1, int(m_headings.size())) - 1);
}

void WelcomeFlowView::showCurrentStep(bool moved)
{
    const int step = m_currentStep;
    m_stepPill->setText(QStringLiteral("Step %1 of %2").arg(step).arg(m_totalSteps));
    m_dots->setCurrentStep(step);
    m_headingGap->setFixedHeight(step == 3 ? 10 : 16);

    // The new title takes the focus first, while whatever had it still
    // shows: hiding a focused control ("Continue" on the last step, a card
    // of the step that goes) would pass the focus along the window on its
    // way, and a reader would hear each stop it passes.
    WelcomeStepHeading* shown = heading();
    shown->show();
    if (moved) {
        shown->titleLabel()->setFocus(Qt::OtherFocusReason);
        // Where a short window scrolls the step, its heading comes into view
        // once the step is laid out.
        QMetaObject::invokeMethod(
            this,
            [this, row = QPointer<WelcomeStepHeading>(shown)] {
                if (row && row->titleLabel()->hasFocus()) {
                    m_pageScroll->ensureWidgetVisible(row, 0, 0);
                }
            },
            Qt::QueuedConnection);
    }
    for (WelcomeStepHeading* other : std::as_const(m_headings)) {
        if (other != shown) {
            other->hide();
        }
    }

    QWidget* body = step == 2 ? m_triggersScroll : step == 3 ? m_watchStep : m_accessibilityStep;
    m_bodies->setCurrentWidget(body);
    m_accessibilityStep->refresh();
    m_triggersStep->refresh();
    fitCard();

    const bool last = step >= m_totalSteps;
    m_back->setVisible(step >= 2);
    m_skip->setVisible(step == 1 && !hasPermission());
    m_continue->setVisible(!last);
    m_finishRow->setVisible(last);
    for (QShortcut* key : std::as_const(m_returnKeys)) {
        key->setEnabled(!last);
    }
    if (!moved) {
        // The first step starts where every later one does, on its title: a
        // reader hears which step it is and reads on from there.
        focusStepTitle();
    }

    if (moved) {
        auto* fade = new QGraphicsOpacityEffect(body);
        body->setGraphicsEffect(fade);
        auto* animation = new QPropertyAnimation(fade, "opacity", fade);
        animation->setDuration(stepAnimationMs);
        animation->setEasingCurve(QEasingCurve::InOutQuad);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        // The effect goes once the fade is over, so the step draws plainly again.
        connect(
            animation, &QPropertyAnimation::finished, body, [body] { body->setGraphicsEffect(nullptr); },
            Qt::QueuedConnection);
        animation->start();
    }
}
