#include "views/preferences/PreferencesView.h"

#include "views/widgets/FocusRing.h"

#include "services/input/AccessibilityMonitor.h"
#include "services/input/TriggerManager.h"
#include "services/ai/AIConfigStore.h"
#include "services/watch/CEFRSettingsStore.h"
#include "utilities/Settings.h"
#include "views/preferences/AIPane.h"
#include "views/preferences/AboutPane.h"
#include "views/preferences/DataPane.h"
#include "views/preferences/GeneralPane.h"
#include "views/preferences/PreferencesStyle.h"
#include "views/preferences/WatchPane.h"
#include "views/widgets/Divider.h"
#include "views/widgets/ReaderNotice.h"
#include "views/widgets/Symbols.h"
#include "views/widgets/SystemColors.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
struct PaneInfo
{
    const char* rawValue;
    const char* title;
    SymbolName symbol;
};

constexpr PaneInfo paneInfos[] = {
    {"general", "General", "gear"_sym},    {"watch", "Watch (YouTube)", "play.rectangle.fill"_sym},
    {"ai", "AI", "sparkles"_sym},          {"data", "Data & Caches", "internaldrive"_sym},
    {"about", "About", "info.circle"_sym},
};

// Qt tells a reader of a list taking the focus right after the list has
// heard of it, as the list itself, and never of its current row: Tab would
// land a reader on "list", not on the section chosen. That one word is held
// back and the current row's told in its place.
QPointer<QListWidget> arrivingList;
QAccessible::UpdateHandler passedOn = nullptr;
bool holding = false;

void stopHolding()
{
    QAccessible::installUpdateHandler(passedOn);
    passedOn = nullptr;
    holding = false;
    arrivingList = nullptr;
}

void tellCurrentRow(QListWidget* list)
{
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(list);
    QAccessibleTableInterface* rows = node ? node->tableInterface() : nullptr;
    QAccessibleInterface* row =
        rows && list->currentRow() >= 0 ? rows->cellAt(list->currentRow(), 0) : nullptr;
    QAccessibleEvent focus(row ? row : node, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

void holdListFocus(QAccessibleEvent* event)
{
    if (event->type() == QAccessible::Focus && arrivingList && event->object() == arrivingList.data() &&
        event->child() < 0) {
        QListWidget* list = arrivingList;
        stopHolding();
        tellCurrentRow(list);
        return;
    }
    const QAccessible::UpdateHandler holder = QAccessible::installUpdateHandler(passedOn);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(holder);
}

// A list whose one selected row can never be taken away: a click on the
// chosen row, a Ctrl+click or a click below the rows leaves it as it is.
class PreferencesSidebar : public QListWidget
{
public:
    using QListWidget::QListWidget;

    QSize sizeHint() const override { return QSize(200, QListWidget::sizeHint().height()); }

protected:
    // Qt's list tells a reader its new current row has the focus whether or
    // not the list has it: building the page (its first row made current)
    // would be heard as the keyboard moving into the list, while it stays
    // on the tab that was pressed.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override
    {
        if (hasFocus()) {
            QListWidget::currentChanged(current, previous);
        } else {
            QAbstractItemView::currentChanged(current, previous);
        }
    }

    void focusInEvent(QFocusEvent* event) override
    {
        QListWidget::focusInEvent(event);
        if (QAccessible::isActive() && !holding && currentRow() >= 0) {
            holding = true;
            arrivingList = this;
            passedOn = QAccessible::installUpdateHandler(holdListFocus);
            // The list's word comes within the same call that brought the
            // focus here; should it not, nothing stays held after it.
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    if (holding) {
                        stopHolding();
                    }
                },
                Qt::QueuedConnection);
        }
    }

    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override
    {
        if (!index.isValid()) {
            return QItemSelectionModel::NoUpdate;
        }
        Q_UNUSED(event);
        return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    }
};
} // namespace

PreferencesView::PreferencesView(Services services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services))
{
    setObjectName(QStringLiteral("preferencesView"));
    setMinimumSize(minimumWidth, minimumHeight);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildSidebar());
    auto* divider = new Divider(1.0, this);
    // Standing upright between the two columns.
    divider->setFixedWidth(1);
    divider->setMinimumHeight(0);
    divider->setMaximumHeight(QWIDGETSIZE_MAX);
    divider->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    row->addWidget(divider);

    auto* detail = new QWidget(this);
    detail->setObjectName(QStringLiteral("preferencesDetail"));
    auto* inset = new QVBoxLayout(detail);
    inset->setContentsMargins(detailInset, detailInset, detailInset, detailInset);
    // Every pane writes at once, so a file that does not take the writes
    // concerns them all: the notice stands above whichever pane is shown.
    m_saveFailure = PreferencesStyle::secondaryText(QString(), 12, detail);
    m_saveFailure->setObjectName(QStringLiteral("settingsSaveFailure"));
    m_saveFailure->setTextFormat(Qt::PlainText);
    QPalette warning = m_saveFailure->palette();
    warning.setColor(QPalette::WindowText, PreferencesStyle::orange(this));
    m_saveFailure->setPalette(warning);
    inset->addWidget(m_saveFailure);
    m_panes = new QStackedWidget(detail);
    inset->addWidget(m_panes);
    row->addWidget(detail, 1);

    m_paneWidgets = {
        new GeneralPane(*m_services.accessibilityMonitor, *m_services.triggerManager,
                        m_services.openAccessibilitySettings),
        new WatchPane(*m_services.cefrSettings, *m_services.watchAutoPopups),
        new AIPane(*m_services.aiConfig, *m_services.urlOpener),
        new DataPane(*m_services.pictureCache, *m_services.aiInsightCache, *m_services.aiRecommendationCache),
        new AboutPane(m_services.showWelcomeAgain),
    };
    for (QWidget* pane : std::as_const(m_paneWidgets)) {
        m_panes->addWidget(scrolled(pane));
    }
    connect(m_sidebar, &QListWidget::currentRowChanged, m_panes, &QStackedWidget::setCurrentIndex);
    // A screen reader's action on a row selects it without making it current:
    // the pane follows the selection too, as it follows a click.
    connect(m_sidebar, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> chosen = m_sidebar->selectedItems();
        if (chosen.size() == 1 && chosen.first() != m_sidebar->currentItem()) {
            m_sidebar->setCurrentItem(chosen.first());
        }
    });
    m_saveFailureSaid = new ReaderNotice(this);
    m_saveFailureSaid->setObjectName(QStringLiteral("settingsSaveFailureSaid"));
    connect(&Settings::shared(), &Settings::saveFailedChanged, this, [this] {
        showSaveState();
        // Told as it comes, to the one whose choice could not be saved; the
        // line alone would reach a screen reader without its words.
        if (Settings::shared().saveFailed()) {
            m_saveFailureSaid->say(m_saveFailure->text());
        }
    });
    showSaveState();
    selectPane(Pane::general);
}

void PreferencesView::showSaveState()
{
    const bool failed = Settings::shared().saveFailed();
    m_saveFailure->setText(failed ? tr("Your settings could not be saved to %1. Changes last only until "
                                       "Quillomarch quits.")
                                        .arg(QDir::toNativeSeparators(Settings::shared().filePath()))
                                  : QString());
    m_saveFailure->setVisible(failed);
}

QWidget* PreferencesView::buildSidebar()
{
    m_sidebar = new PreferencesSidebar(this);
    m_sidebar->setObjectName(QStringLiteral("preferencesSidebar"));
    m_sidebar->setAccessibleName(QStringLiteral("Preferences sections"));
    m_sidebar->setSelectionMode(QAbstractItemView::SingleSelection);
    m_sidebar->setMinimumWidth(sidebarMinimumWidth);
    m_sidebar->setMaximumWidth(sidebarMaximumWidth);
    m_sidebar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_sidebar->setFrameShape(QFrame::NoFrame);
    m_sidebar->setIconSize(QSize(16, 16));
    m_sidebar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QColor primary = SystemColors::primary(this);
    const QColor highlight = SystemColors::accent(this);
    const QColor highlighted = palette().color(QPalette::HighlightedText);
    m_sidebar->setStyleSheet(
        QStringLiteral(
            "QListWidget { background: %1; padding: 10px 0px; outline: 0; }"
            "QListWidget::item { padding: 3px 4px; margin: 1px 10px; border-radius: 6px; color: %2;"
            " border: 2px solid transparent; }"
            "QListWidget::item:selected { background: %3; color: %4; }"
            // Where the arrow keys act, while the list has the keyboard.
            "QListWidget::item:focus { border-color: %5; }")
            .arg(SystemColors::withOpacity(primary, 0.04).name(QColor::HexArgb),
                 primary.name(QColor::HexArgb), highlight.name(QColor::HexArgb),
                 highlighted.name(QColor::HexArgb), FocusRing::color(palette()).name()));
    QFont rowFont = PreferencesStyle::font(this, 13);
    for (const PaneInfo& info : paneInfos) {
        QIcon icon;
        icon.addPixmap(Symbols::pixmap(info.symbol, 16, highlight, devicePixelRatioF()), QIcon::Normal);
        icon.addPixmap(Symbols::pixmap(info.symbol, 16, highlighted, devicePixelRatioF()), QIcon::Selected);
        auto* item = new QListWidgetItem(icon, QString::fromUtf8(info.title), m_sidebar);
        item->setData(Qt::UserRole, QString::fromLatin1(info.rawValue));
        item->setFont(rowFont);
        item->setSizeHint(QSize(0, 30));
    }
    return m_sidebar;
}

QWidget* PreferencesView::scrolled(QWidget* pane)
{
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(pane);
    column->addStretch(1);
    auto* scroll = new QScrollArea(m_panes);
    scroll->setObjectName(QStringLiteral("paneScroll_") + pane->objectName());
    scroll->setFrameShape(QFrame::NoFrame);
    // The pane's own controls take the focus; the scroll area around them
    // would only be a stop that shows nothing (it follows the focus instead).
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(content);
    // The page shows through: the panes sit on the window, not on a white base.
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return scroll;
}

PreferencesView::Pane PreferencesView::selectedPane() const
{
    return Pane(m_sidebar->currentRow());
}

void PreferencesView::selectPane(Pane pane)
{
    m_sidebar->setCurrentRow(int(pane));
}

QWidget* PreferencesView::paneWidget(Pane pane) const
{
    return m_paneWidgets.value(int(pane));
}
