#include "views/mainwindow/MainWindowView.h"

#include "views/mainwindow/AICapsuleButton.h"
#include "views/widgets/GradientPainter.h"
#include "views/widgets/Symbols.h"
#include "views/widgets/SystemColors.h"
#include "views/mainwindow/TabBarButton.h"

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

// The row of tabs scrolls sideways without scroll bars; a vertical wheel
// turn scrolls it too, since most mice have no horizontal wheel.
class TabScroller : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

protected:
    void wheelEvent(QWheelEvent* event) override
    {
        const QPoint delta = event->angleDelta();
        const int step = delta.x() != 0 ? delta.x() : delta.y();
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step / 2);
        event->accept();
    }
};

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
                               AIStatusHooks ai, QWidget* parent)
    : QWidget(parent), m_state(state), m_callbacks(std::move(callbacks)), m_builders(std::move(builders)),
      m_ai(std::move(ai))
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

    m_scroller = new TabScroller;
    m_scroller->setObjectName(QStringLiteral("tabScroller"));
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->setWidgetResizable(true);
    m_scroller->viewport()->setAutoFillBackground(false);
    auto* tabs = new QWidget;
    tabs->setAutoFillBackground(false);
    m_tabRow = new QHBoxLayout(tabs);
    m_tabRow->setContentsMargins(12, 8, 12, 8);
    m_tabRow->setSpacing(2);
    m_scroller->setWidget(tabs);
    // The row takes its new width only once new buttons are shown and laid
    // out, later than the rebuild on an X server; scrolling to the selected
    // tab then, and when the window's width changes, keeps it in view.
    tabs->installEventFilter(this);
    m_scroller->viewport()->installEventFilter(this);
    barRow->addWidget(m_scroller, 1);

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
        if (m_ai.setEnabled && m_ai.isEnabled) {
            m_ai.setEnabled(!m_ai.isEnabled());
        }
        updateAICapsule();
    });
    if (m_ai.observe) {
        m_ai.observe(this, [this] { updateAICapsule(); });
    }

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

TabBarButton* MainWindowView::addFixedTab(const TabID& id)
{
    const FixedTab tab = fixedTab(id.kind());
    auto* button = new TabBarButton(tab.symbol, QString::fromUtf8(tab.title));
    button->setObjectName(QStringLiteral("tab_") + id.debugName());
    connect(button, &QAbstractButton::clicked, this, [this, id] { m_state.setSelectedTabID(id); });
    m_tabRow->addWidget(button);
    m_buttons.append({id, button});
    return button;
}

void MainWindowView::rebuildTabs()
{
    while (QLayoutItem* item = m_tabRow->takeAt(0)) {
        // Later: the close button that asked for this rebuild is still in its click handler.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_buttons.clear();

    addFixedTab(TabID::main());
    for (const auto& tab : m_state.openDefinitionTabs()) {
        const QString word = tab->word();
        auto* group = new QWidget;
        group->setObjectName(QStringLiteral("wordTabGroup"));
        auto* row = new QHBoxLayout(group);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        auto* button = new TabBarButton("book.closed.fill"_sym, QStringLiteral("Look up - ") + word);
        button->setObjectName(QStringLiteral("wordTab"));
        button->setMaximumTitleWidth(wordTitleMaximumWidth);
        connect(button, &QAbstractButton::clicked, this, [this, word] { m_state.setSelectedTabID(TabID::word(word)); });
        row->addWidget(button);
        auto* close = new QToolButton;
        close->setObjectName(QStringLiteral("closeWordTab"));
        close->setAutoRaise(true);
        close->setToolTip(QStringLiteral("Close tab"));
        close->setAccessibleName(QStringLiteral("Close tab"));
        close->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; background: transparent; }"));
        Symbols::apply(close, "xmark.circle.fill"_sym, 14, SystemColors::secondaryLabel(palette()));
        close->setCursor(Qt::PointingHandCursor);
        connect(close, &QToolButton::clicked, this, [this, word] { m_state.closeDefinitionTab(word); });
        row->addWidget(close);
        m_tabRow->addWidget(group);
        m_buttons.append({TabID::word(word), button});
    }
    addFixedTab(TabID::watch());
    addFixedTab(TabID::journal());
    addFixedTab(TabID::preferences());
    m_tabRow->addStretch(1);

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
    const QMargins margins = m_tabRow->contentsMargins();
    m_scroller->setFixedHeight(rowHeight + margins.top() + margins.bottom());
    updateSelection();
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
        if (id == m_state.selectedTabID()) {
            m_scroller->ensureWidgetVisible(button->parentWidget() == m_scroller->widget() ? button
                                                                                          : button->parentWidget(),
                                            12, 0);
        }
    }
}

bool MainWindowView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize &&
        (watched == m_scroller->widget() || watched == m_scroller->viewport())) {
        QMetaObject::invokeMethod(this, &MainWindowView::scrollSelectedIntoView, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindowView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // So Explore shows current recent lookups.
    if (!event->spontaneous() && m_callbacks.refreshRecentLookups) {
        m_callbacks.refreshRecentLookups();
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
    const bool enabled = m_ai.isEnabled && m_ai.isEnabled();
    const bool configured = m_ai.hasValidConfig && m_ai.hasValidConfig();
    m_aiCapsule->setState(AICapsuleButton::stateFor(enabled, configured));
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
