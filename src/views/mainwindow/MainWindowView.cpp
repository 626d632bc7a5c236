#include "views/mainwindow/MainWindowView.h"

#include "services/ai/AISwitch.h"
#include "services/dictionary/RecentLookups.h"
#include "views/mainwindow/AICapsuleButton.h"
#include "views/widgets/FocusRing.h"
#include "views/widgets/GradientPainter.h"
#include "views/widgets/Symbols.h"
#include "views/widgets/SystemColors.h"
#include "views/mainwindow/TabBarButton.h"
#include "views/widgets/AccessibleRoles.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {
constexpr int wordTitleMaximumWidth = 240;
constexpr int minimumWordTitleWidth = 60;

constexpr int cueStep = 160;

// The row of word tabs scrolls sideways without scroll bars; a vertical
// wheel turn scrolls it too, since most mice have no horizontal wheel. It
// asks for the width of all its tabs and makes do with what the bar leaves.
class TabScroller : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

    QSize sizeHint() const override
    {
        return {widget() ? widget()->sizeHint().width() : 0, height()};
    }
    QSize minimumSizeHint() const override { return {0, height()}; }

protected:
    void wheelEvent(QWheelEvent* event) override
    {
        const QPoint delta = event->angleDelta();
        const int step = delta.x() != 0 ? delta.x() : delta.y();
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step / 2);
        event->accept();
    }
};

QToolButton* scrollCue(SymbolName symbol, const QString& name, const QPalette& palette)
{
    auto* cue = new QToolButton;
    cue->setObjectName(QStringLiteral("wordTabsScrollCue"));
    cue->setAutoRaise(true);
    // A pointer's way along the row; the keyboard walks the tabs themselves,
    // and each comes into view as it takes the focus.
    cue->setFocusPolicy(Qt::NoFocus);
    cue->setToolTip(name);
    cue->setAccessibleName(name);
    cue->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0 2px; background: transparent; }"));
    Symbols::apply(cue, symbol, 12, SystemColors::secondaryLabel(palette));
    cue->setCursor(Qt::PointingHandCursor);
    cue->setAutoRepeat(true);
    cue->hide();
    return cue;
}

// Where a later part of the app puts a tab's real content, a plain title
// stands meanwhile.
QWidget* placeholder(SymbolName symbol, const QString& title)
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("tabPlaceholder"));
    auto* layout = new QVBoxLayout(view);
    layout->addStretch();
    auto* icon = new QLabel;
    Symbols::apply(icon, symbol, 40, AppGradients::brand());
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    auto* label = new QLabel(title);
    label->setObjectName(QStringLiteral("tabPlaceholderTitle"));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPixelSize(22);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    layout->addSpacing(10);
    layout->addWidget(label);
    layout->addStretch();
    return view;
}

struct FixedTab
{
    SymbolName symbol;
    const char* title;
};

FixedTab fixedTab(TabID::Kind kind)
{
    switch (kind) {
    case TabID::Kind::main:
        return {"magnifyingglass"_sym, "Explore"};
    case TabID::Kind::watch:
        return {"play.rectangle.fill"_sym, "Watch"};
    case TabID::Kind::journal:
        return {"book.fill"_sym, "Journal"};
    case TabID::Kind::preferences:
        return {"gearshape"_sym, "Preferences"};
    case TabID::Kind::word:
        break;
    }
    return {"book.closed.fill"_sym, ""};
}
} // namespace

MainWindowView::MainWindowView(MainWindowState& state, MainWindowCallbacks callbacks, TabContentBuilders builders,
                               AISwitch& ai, QWidget* parent)
    : QWidget(parent), m_state(state), m_callbacks(std::move(callbacks)), m_builders(std::move(builders)), m_ai(ai)
{
    setObjectName(QStringLiteral("mainWindowView"));
    setMinimumSize(minimumWindowSize);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_tabBar = new QWidget;
    m_tabBar->setObjectName(QStringLiteral("tabBar"));
    m_tabBar->setAutoFillBackground(true);
    m_tabBar->setBackgroundRole(QPalette::Base);
    auto* barRow = new QHBoxLayout(m_tabBar);
    barRow->setContentsMargins(0, 0, 0, 0);
    barRow->setSpacing(0);

    auto* tabs = new QWidget;
    tabs->setObjectName(QStringLiteral("tabRow"));
    AccessibleRoles::markPageTabList(tabs);
    m_tabRow = new QHBoxLayout(tabs);
    m_tabRow->setContentsMargins(12, 8, 12, 8);
    m_tabRow->setSpacing(2);

    m_scroller = new TabScroller;
    m_scroller->setObjectName(QStringLiteral("tabScroller"));
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setFocusPolicy(Qt::NoFocus);
    m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->setWidgetResizable(true);
    m_scroller->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_scroller->viewport()->setAutoFillBackground(false);
    auto* wordTabs = new QWidget;
    wordTabs->setObjectName(QStringLiteral("wordTabs"));
    wordTabs->setAutoFillBackground(false);
    m_wordRow = new QHBoxLayout(wordTabs);
    m_wordRow->setContentsMargins(0, 0, 0, 0);
    m_wordRow->setSpacing(2);
    m_scroller->setWidget(wordTabs);
    // The row takes its new width only once new buttons are shown and laid
    // out, later than the rebuild on an X server; scrolling to the selected
    // tab then, and when the window's width changes, keeps it in view.
    wordTabs->installEventFilter(this);
    m_scroller->viewport()->installEventFilter(this);
    connect(m_scroller->horizontalScrollBar(), &QScrollBar::valueChanged, this, &MainWindowView::updateScrollCues);
    connect(m_scroller->horizontalScrollBar(), &QScrollBar::rangeChanged, this, &MainWindowView::updateScrollCues);

    m_wordArea = new QWidget;
    m_wordArea->setObjectName(QStringLiteral("wordTabArea"));
    m_wordArea->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_wordArea->installEventFilter(this);
    auto* wordAreaRow = new QHBoxLayout(m_wordArea);
    wordAreaRow->setContentsMargins(0, 0, 0, 0);
    wordAreaRow->setSpacing(0);
    m_scrollBack = scrollCue("chevron.backward"_sym, QStringLiteral("Scroll word tabs back"), palette());
    m_scrollForward = scrollCue("chevron.forward"_sym, QStringLiteral("Scroll word tabs forward"), palette());
    connect(m_scrollBack, &QToolButton::clicked, this, [this] { scrollWordTabs(-1); });
    connect(m_scrollForward, &QToolButton::clicked, this, [this] { scrollWordTabs(1); });
    wordAreaRow->addWidget(m_scrollBack);
    wordAreaRow->addWidget(m_scroller, 1);
    wordAreaRow->addWidget(m_scrollForward);

    m_exploreTab = makeFixedTab(TabID::main());
    m_tabRow->addWidget(m_exploreTab);
    m_tabRow->addWidget(m_wordArea);
    for (const TabID& id : {TabID::watch(), TabID::journal(), TabID::preferences()}) {
        TabBarButton* button = makeFixedTab(id);
        m_tabRow->addWidget(button);
        m_trailingTabs.append({id, button});
    }
    m_tabRow->addStretch(1);
    barRow->addWidget(tabs, 1);

    auto* capsuleHolder = new QWidget;
    auto* capsuleRow = new QHBoxLayout(capsuleHolder);
    capsuleRow->setContentsMargins(10, 8, 12, 8);
    m_aiCapsule = new AICapsuleButton;
    capsuleRow->addWidget(m_aiCapsule);
    barRow->addWidget(capsuleHolder, 0);
    column->addWidget(m_tabBar);

    auto* divider = new QFrame;
    divider->setObjectName(QStringLiteral("tabBarDivider"));
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(1);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::WindowText, SystemColors::primary(palette(), 0.12));
    divider->setPalette(dividerPalette);
    m_divider = divider;
    column->addWidget(m_divider);

    auto* contentHost = new QWidget;
    contentHost->setObjectName(QStringLiteral("tabContentHost"));
    m_contentLayout = new QVBoxLayout(contentHost);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(contentHost, 1);

    connect(m_aiCapsule, &QAbstractButton::clicked, this, [this] {
        m_ai.setEnabled(!m_ai.isEnabled());
        updateAICapsule();
    });
    // A screen reader's toggle turns the check without a click.
    connect(m_aiCapsule, &QAbstractButton::toggled, this, [this](bool on) {
        if (on != m_ai.isEnabled()) {
            m_ai.setEnabled(on);
        }
        updateAICapsule();
    });
    connect(&m_ai, &AISwitch::changed, this, [this] { updateAICapsule(); });

    connect(&m_state, &MainWindowState::openDefinitionTabsChanged, this, [this] {
        rebuildTabs();
        showContentForSelection();
    });
    connect(&m_state, &MainWindowState::selectedTabIDChanged, this, [this] {
        updateSelection();
        showContentForSelection();
    });
    connect(&m_state, &MainWindowState::isMainWindowNativeFullScreenChanged, this,
            &MainWindowView::updateFullScreen);

    rebuildTabs();
    updateAICapsule();
    updateFullScreen();
    showContentForSelection();
}

QList<TabBarButton*> MainWindowView::tabButtons() const
{
    QList<TabBarButton*> buttons;
    for (const auto& entry : m_buttons) {
        buttons.append(entry.second);
    }
    return buttons;
}

TabBarButton* MainWindowView::makeFixedTab(const TabID& id)
{
    const FixedTab tab = fixedTab(id.kind());
    auto* button = new TabBarButton(tab.symbol, QString::fromUtf8(tab.title));
    button->setObjectName(QStringLiteral("tab_") + id.debugName());
    connect(button, &QAbstractButton::clicked, this, [this, id] { m_state.setSelectedTabID(id); });
    return button;
}

void MainWindowView::rebuildTabs()
{
    while (QLayoutItem* item = m_wordRow->takeAt(0)) {
        // Later: the close button that asked for this rebuild is still in its click handler.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_buttons.clear();

    m_buttons.append({TabID::main(), m_exploreTab});
    for (const auto& tab : m_state.openDefinitionTabs()) {
        const QString word = tab->word();
        auto* group = new QWidget;
        group->setObjectName(QStringLiteral("wordTabGroup"));
        auto* row = new QHBoxLayout(group);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        auto* button = new TabBarButton("book.closed.fill"_sym, QStringLiteral("Look up - ") + word);
        button->setObjectName(QStringLiteral("wordTab"));
        button->setMaximumTitleWidth(m_wordTitleWidth);
        connect(button, &QAbstractButton::clicked, this, [this, word] { m_state.setSelectedTabID(TabID::word(word)); });
        button->installEventFilter(this);
        row->addWidget(button);
        auto* close = new QToolButton;
        AccessibleRoles::markScrolledButton(close);
        AccessibleRoles::markTabPart(close);
        close->setObjectName(QStringLiteral("closeWordTab"));
        close->setAutoRaise(true);
        close->setToolTip(QStringLiteral("Close tab"));
        // One of many: the name says which tab it closes.
        close->setAccessibleName(QStringLiteral("Close ") + word);
        close->setStyleSheet(FocusRing::bareToolButtonStyleSheet(palette()));
        Symbols::apply(close, "xmark.circle.fill"_sym, 14, SystemColors::secondaryLabel(palette()));
        close->setCursor(Qt::PointingHandCursor);
        close->installEventFilter(this);
        connect(close, &QToolButton::clicked, this, [this, word] { m_state.closeDefinitionTab(word); });
        row->addWidget(close);
        m_wordRow->addWidget(group);
        m_buttons.append({TabID::word(word), button});
    }
    m_buttons.append(m_trailingTabs);
    m_wordArea->setVisible(!m_state.openDefinitionTabs().isEmpty());

    // The row's own size hint would leave out the buttons just added: while
    // the window is on screen they stay hidden until the next turn of the
    // event loop. The buttons' hints do not depend on that.
    int rowHeight = 0;
    for (const auto& entry : std::as_const(m_buttons)) {
        rowHeight = std::max(rowHeight, entry.second->sizeHint().height());
    }
    for (const QToolButton* close : m_scroller->widget()->findChildren<QToolButton*>(QStringLiteral("closeWordTab"))) {
        rowHeight = std::max(rowHeight, close->sizeHint().height());
    }
    m_scroller->setFixedHeight(rowHeight);
    m_scroller->updateGeometry();
    chainFocusOrder();
    updateSelection();
}

void MainWindowView::chainFocusOrder()
{
    // Reading order: the tabs left to right (each word tab before its close
    // button), then the AI capsule; the tab's content follows.
    QList<QWidget*> chain;
    for (const auto& [id, button] : std::as_const(m_buttons)) {
        chain.append(button);
        if (id.isWord()) {
            if (auto* close = button->parentWidget()->findChild<QToolButton*>(QStringLiteral("closeWordTab"))) {
                chain.append(close);
            }
        }
    }
    chain.append(m_aiCapsule);
    for (qsizetype i = 1; i < chain.size(); ++i) {
        setTabOrder(chain[i - 1], chain[i]);
    }
}

void MainWindowView::fitWordTabTitles()
{
    if (!m_wordArea->isVisible() || m_tabRow->count() == 0) {
        return;
    }
    // The room the bar leaves for the word tabs: their area and the spring
    // after the fixed tabs. One word tab with both arrows must fit in it, so
    // a long word is shortened rather than never seen whole.
    const QLayoutItem* spring = m_tabRow->itemAt(m_tabRow->count() - 1);
    const int room = m_wordArea->width() + (spring ? spring->geometry().width() : 0);
    int overhead = m_scrollBack->sizeHint().width() + m_scrollForward->sizeHint().width();
    for (const auto& [id, button] : std::as_const(m_buttons)) {
        if (id.isWord()) {
            const auto* close = button->parentWidget()->findChild<QToolButton*>(QStringLiteral("closeWordTab"));
            overhead += button->sizeHint().width() - button->titleWidth() + 12 + (close ? close->sizeHint().width() : 0);
            break;
        }
    }
    const int titleWidth = std::clamp(room - overhead, minimumWordTitleWidth, wordTitleMaximumWidth);
    if (titleWidth == m_wordTitleWidth) {
        return;
    }
    m_wordTitleWidth = titleWidth;
    for (const auto& [id, button] : std::as_const(m_buttons)) {
        if (id.isWord()) {
            button->setMaximumTitleWidth(titleWidth);
        }
    }
}

void MainWindowView::updateScrollCues()
{
    fitWordTabTitles();
    const int contentWidth = m_scroller->widget()->sizeHint().width();
    const bool overflows = m_wordArea->isVisible() && contentWidth > m_wordArea->width();
    const QScrollBar* bar = m_scroller->horizontalScrollBar();
    m_scrollBack->setVisible(overflows);
    m_scrollForward->setVisible(overflows);
    m_scrollBack->setEnabled(overflows && bar->value() > bar->minimum());
    m_scrollForward->setEnabled(overflows && bar->value() < bar->maximum());
    // A word tab scrolled off the row is no longer showing to a reader, and one
    // scrolled back in is again.
    AccessibleRoles::tellWhatIsInSight(m_scroller->widget());
}

void MainWindowView::scrollWordTabs(int direction)
{
    QScrollBar* bar = m_scroller->horizontalScrollBar();
    bar->setValue(bar->value() + direction * cueStep);
}

void MainWindowView::updateSelection()
{
    const TabID& selected = m_state.selectedTabID();
    for (const auto& [id, button] : m_buttons) {
        // Exact match: a word tab is highlighted only under its own spelling.
        button->setSelected(id == selected);
    }
    // After the row has its new layout.
    QMetaObject::invokeMethod(this, &MainWindowView::scrollSelectedIntoView, Qt::QueuedConnection);
}

void MainWindowView::scrollSelectedIntoView()
{
    for (const auto& [id, button] : m_buttons) {
        if (id == m_state.selectedTabID() && id.isWord()) {
            m_scroller->ensureWidgetVisible(button->parentWidget(), 0, 0);
        }
    }
}

bool MainWindowView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize &&
        (watched == m_scroller->widget() || watched == m_scroller->viewport() || watched == m_wordArea)) {
        QMetaObject::invokeMethod(this, &MainWindowView::scrollSelectedIntoView, Qt::QueuedConnection);
        QMetaObject::invokeMethod(this, &MainWindowView::updateScrollCues, Qt::QueuedConnection);
    }
    // Buttons added while the window is on screen are shown a turn later:
    // only then does the row know its width, and the bar how much to give it.
    if (event->type() == QEvent::LayoutRequest && watched == m_scroller->widget()) {
        m_scroller->updateGeometry();
        QMetaObject::invokeMethod(this, &MainWindowView::updateScrollCues, Qt::QueuedConnection);
    }
    // A word tab reached with the keyboard comes into view.
    if (event->type() == QEvent::FocusIn) {
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && m_scroller->widget()->isAncestorOf(widget)) {
            m_scroller->ensureWidgetVisible(widget->parentWidget(), 0, 0);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindowView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // So Explore shows current recent lookups.
    if (!event->spontaneous() && m_callbacks.recentLookups) {
        m_callbacks.recentLookups->refreshRecentLookups();
    }
    QMetaObject::invokeMethod(this, &MainWindowView::scrollSelectedIntoView, Qt::QueuedConnection);
}

void MainWindowView::updateFullScreen()
{
    const bool fullScreen = m_state.isMainWindowNativeFullScreen();
    m_tabBar->setVisible(!fullScreen);
    m_divider->setVisible(!fullScreen);
}

void MainWindowView::updateAICapsule()
{
    m_aiCapsule->setState(AICapsuleButton::stateFor(m_ai.isEnabled(), m_ai.hasValidConfig()));
}

void MainWindowView::showContentForSelection()
{
    TabID shown = m_state.selectedTabID();
    QSharedPointer<DefinitionTabState> tab;
    if (shown.isWord()) {
        tab = m_state.definitionTab(shown.wordText());
        if (!tab) {
            shown = TabID::main();
        }
    }
    if (m_content && m_contentKind == shown.kind() && m_contentTab == tab) {
        return;
    }
    // The keyboard in the content that goes (Explore's search after Return)
    // moves to the tab now selected, rather than on to whatever follows the
    // content in the window, the Explore tab among them.
    const QWidget* focus = window()->focusWidget();
    if (m_content && focus && m_content->isAncestorOf(focus)) {
        for (const auto& [id, button] : std::as_const(m_buttons)) {
            if (id != shown) {
                continue;
            }
            // A tab just added (and its group) shows a turn later; now, to take the focus.
            for (QWidget* up = button; up && !up->isWindow(); up = up->parentWidget()) {
                if (up->isHidden() && !up->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
                    up->show();
                }
            }
            button->setFocus(Qt::OtherFocusReason);
        }
    }
    if (m_content) {
        m_contentLayout->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = buildContent(shown, tab);
    m_contentKind = shown.kind();
    m_contentTab = tab;
    m_contentLayout->addWidget(m_content);
}

MainWindowCallbacks MainWindowView::contentCallbacks()
{
    MainWindowCallbacks callbacks = m_callbacks;
    callbacks.onLookupInWindow = [this](const QString& text) { showLookupInWindow(text); };
    callbacks.lookupText = [this] { return m_lookupText; };
    callbacks.setLookupText = [this](const QString& text) { m_lookupText = text; };
    return callbacks;
}

QWidget* MainWindowView::buildContent(const TabID& id, const QSharedPointer<DefinitionTabState>& tab)
{
    QWidget* content = nullptr;
    switch (id.kind()) {
    case TabID::Kind::main:
        content = m_builders.explore ? m_builders.explore(contentCallbacks()) : nullptr;
        break;
    case TabID::Kind::word:
        content = m_builders.word ? m_builders.word(tab, contentCallbacks()) : nullptr;
        break;
    case TabID::Kind::watch:
        content = m_builders.watch ? m_builders.watch(contentCallbacks()) : nullptr;
        break;
    case TabID::Kind::journal:
        content = m_builders.journal ? m_builders.journal() : nullptr;
        break;
    case TabID::Kind::preferences:
        content = m_builders.preferences ? m_builders.preferences() : nullptr;
        break;
    }
    if (content) {
        return content;
    }
    const FixedTab fixed = fixedTab(id.kind());
    return placeholder(fixed.symbol, id.isWord() ? tab->word() : QString::fromUtf8(fixed.title));
}

void MainWindowView::showLookupInWindow(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return;
    }
    m_lookupText.clear();
    m_state.addOrSelectDefinitionTab(trimmed);
}

void MainWindowView::focusSelectedTab()
{
    for (const auto& [id, button] : std::as_const(m_buttons)) {
        if (id == m_state.selectedTabID()) {
            button->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}
