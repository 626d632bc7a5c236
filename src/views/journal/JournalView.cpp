#include "views/journal/JournalView.h"

#include "models/SourceTags.h"

#include "services/JournalStorage.h"
#include "services/WordLookup.h"
#include "utilities/AppPaths.h"
#include "utilities/Clock.h"
#include "utilities/Log.h"
#include "views/journal/BrandButton.h"
#include "views/journal/JournalCellDelegate.h"
#include "views/journal/JournalFilterProxy.h"
#include "views/journal/JournalHeaderView.h"
#include "views/journal/JournalTableModel.h"
#include "views/journal/JournalTableView.h"
#include "views/journal/PlayAllRunner.h"
#include "views/journal/PlayerSpeaker.h"
#include "views/journal/WordSpeaker.h"
#include "views/widgets/CountBadge.h"
#include "views/widgets/GradientPainter.h"
#include "views/widgets/Symbols.h"
#include "views/widgets/SystemColors.h"

#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QSet>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <charconv>
#include <utility>

namespace {

struct ColumnWidth
{
    int minimum;
    int ideal;
    bool fixed;
};

// Indexed by JournalTableModel::Column.
constexpr ColumnWidth columnWidths[] = {
    {30, 30, true},    {100, 150, false}, {200, 300, false}, {150, 250, false}, {80, 100, false},
    {50, 60, false},   {90, 110, false},  {180, 280, false}, {40, 40, true},
};

bool isTextColumn(int column)
{
    return column == JournalTableModel::WordColumn || column == JournalTableModel::DefinitionColumn ||
           column == JournalTableModel::ExampleColumn || column == JournalTableModel::NotesColumn;
}

// The widest date the table can show, whatever the month's name.
int widestDateCell()
{
    int widest = 0;
    for (int month = 1; month <= 12; ++month) {
        const QDateTime date(QDate(2000, month, 28), QTime(12, 0));
        widest = std::max(widest, JournalCellDelegate::dateCellWidth(JournalTableModel::dateText(date)));
    }
    return widest;
}

QColor secondary(const QWidget* widget, qreal opacity = 1.0)
{
    return JournalCellDelegate::secondaryColor(widget->palette(), opacity);
}

QLabel* textLabel(const QString& text, int pixelSize, QFont::Weight weight, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    QPalette palette = label->palette();
    // Dimmed text still reads: raised as far as the palette needs.
    palette.setColor(QPalette::WindowText, SystemColors::readableText(color, palette));
    label->setPalette(palette);
    return label;
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, JournalCellDelegate::secondaryColor(parent->palette(), 0.3));
    line->setPalette(palette);
    return line;
}

// The start of a centred column: space above, then a faint symbol. The
// caller adds its texts and the closing stretch.
QVBoxLayout* symbolColumn(QWidget* page, int spacing, SymbolName symbol, int symbolSize)
{
    auto* column = new QVBoxLayout(page);
    column->setSpacing(spacing);
    column->addStretch(1);
    auto* label = new QLabel(page);
    Symbols::apply(label, symbol, symbolSize, secondary(page, 0.5));
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    return column;
}

BrandButton::Look playAllLook(bool playing)
{
    BrandButton::Look look;
    look.hoverForeground = QColor(Qt::white);
    if (playing) {
        const QColor orange = JournalCellDelegate::systemOrange();
        QColor wash = orange;
        wash.setAlphaF(0.12f);
        look.symbol = "stop.fill"_sym;
        look.foreground = orange;
        look.idleFill = wash;
        look.hoverFill = orange;
    } else {
        look.symbol = "play.fill"_sym;
        look.foreground = AppGradients::brand();
        look.idleFill = AppGradients::brandWash();
        look.hoverFill = AppGradients::brand();
    }
    return look;
}

} // namespace

JournalView::JournalView(JournalStorage& storage, const SpeakerFactory& speakers, WordLookup* dictionary,
                         QWidget* parent)
    : QWidget(parent), m_storage(storage), m_model(new JournalTableModel(storage, this)),
      m_proxy(new JournalFilterProxy(this)), m_playAll(new PlayAllRunner(this))
{
    setObjectName(QStringLiteral("journalView"));
    m_sortColumn = JournalTableModel::DateColumn;
    m_proxy->setSourceModel(m_model);
    m_proxy->sort(m_sortColumn, m_sortOrder);
    m_speaker = std::make_shared<PlayerSpeaker>(speakers);
    m_dictionary = dictionary;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildToolbar());
    layout->addWidget(divider(this));
    layout->addWidget(buildSaveFailure());
    m_content = new QStackedWidget(this);
    m_emptyState = buildEmptyState();
    m_noResults = buildNoResults();
    m_openFailure = buildOpenFailure();
    buildTable();
    m_content->addWidget(m_emptyState);
    m_content->addWidget(m_noResults);
    m_content->addWidget(m_openFailure);
    m_content->addWidget(m_table);
    layout->addWidget(m_content, 1);
    layout->addWidget(divider(this));
    layout->addWidget(buildBottomBar());

    m_spinnerTimer = new QTimer(this);
    m_spinnerTimer->setInterval(40);
    connect(m_spinnerTimer, &QTimer::timeout, this, [this] {
        if (const auto id = m_model->lookingUpEntryID()) {
            const int row = m_model->rowOf(*id);
            const QModelIndex index = m_proxy->mapFromSource(m_model->index(row, JournalTableModel::WordColumn));
            if (index.isValid()) {
                m_table->viewport()->update(m_table->visualRect(index));
            }
        }
    });

    connect(m_proxy, &QAbstractItemModel::rowsInserted, this, &JournalView::refresh);
    connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, &JournalView::refresh);
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &JournalView::refresh);
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, &JournalView::refresh);
    connect(&m_storage, &JournalStorage::entriesChanged, this, &JournalView::refresh);
    connect(&m_storage, &JournalStorage::openFailureChanged, this, &JournalView::refresh);
    connect(&m_storage, &JournalStorage::entriesChanged, this, &JournalView::measureSources);
    connect(m_model, &JournalTableModel::autoLookupRequested, this, &JournalView::autoLookup);
    connect(m_model, &JournalTableModel::unsavedChanged, this, &JournalView::refresh);
    connect(m_playAll, &PlayAllRunner::currentIndexChanged, this, &JournalView::refresh);
    connect(m_playAll, &PlayAllRunner::runningChanged, this, &JournalView::refresh);
    measureSources();
    refresh();
}

JournalView::~JournalView()
{
    if (m_playAll->isRunning() && m_speaker) {
        m_speaker->stop();
    }
    // QWidget's destructor takes the children down after this view's own
    // members are gone, and an editor still open would commit then, through
    // the model and the storage back into this view's slots. So nothing calls
    // this view any more, and the open cell is saved now, as leaving it does.
    disconnect(&m_storage, nullptr, this, nullptr);
    for (QObject* child : findChildren<QObject*>()) {
        disconnect(child, nullptr, this, nullptr);
    }
    m_table->setCurrentIndex(QModelIndex());
}

void JournalView::setDictionary(WordLookup* dictionary)
{
    m_dictionary = dictionary;
}

void JournalView::setSpeaker(std::shared_ptr<WordSpeaker> speaker)
{
    m_speaker = std::move(speaker);
}

QWidget* JournalView::buildToolbar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("journalToolbar"));
    bar->setBackgroundRole(QPalette::Window);
    bar->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);

    auto* searchBox = new QFrame(bar);
    searchBox->setObjectName(QStringLiteral("journalSearchBox"));
    searchBox->setFixedWidth(220);
    const QColor outline = secondary(this, 0.2 / 0.55);
    searchBox->setStyleSheet(QStringLiteral("QFrame#journalSearchBox { background: palette(base); border: 1px solid "
                                            "rgba(%1, %2, %3, %4); border-radius: 8px; }")
                                 .arg(outline.red())
                                 .arg(outline.green())
                                 .arg(outline.blue())
                                 .arg(outline.alpha()));
    auto* searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(10, 6, 10, 6);
    searchRow->setSpacing(6);
    auto* glass = new QLabel(searchBox);
    Symbols::apply(glass, "magnifyingglass"_sym, 12, secondary(this));
    searchRow->addWidget(glass);
    m_searchField = new QLineEdit(searchBox);
    m_searchField->setObjectName(QStringLiteral("journalSearchField"));
    m_searchField->setFrame(false);
    m_searchField->setPlaceholderText(tr("Search words..."));
    SystemColors::makePlaceholderReadable(m_searchField);
    m_searchField->setAccessibleName(tr("Search words"));
    m_searchField->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    QFont searchFont = m_searchField->font();
    searchFont.setPixelSize(13);
    m_searchField->setFont(searchFont);
    searchRow->addWidget(m_searchField, 1);
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_proxy->setSearchText(text);
        refresh();
    });
    row->addWidget(searchBox);

    auto* countRow = new QHBoxLayout;
    countRow->setSpacing(5);
    m_countBadge = new CountBadge(bar);
    m_countBadge->setObjectName(QStringLiteral("journalCountBadge"));
    m_countBadge->setMinimumSide(24);
    countRow->addWidget(m_countBadge);
    countRow->addWidget(textLabel(tr("entries"), 12, QFont::Medium, secondary(this), bar));
    row->addLayout(countRow);
    row->addStretch(1);

    m_playAllButton = new BrandButton(tr("Play All"), playAllLook(false), bar);
    m_playAllButton->setObjectName(QStringLiteral("playAll"));
    connect(m_playAllButton, &QAbstractButton::clicked, this, [this] {
        if (m_playAll->isRunning()) {
            m_playAll->stop();
            if (m_speaker) {
                m_speaker->stop();
            }
        } else {
            playAllWords();
        }
    });
    row->addWidget(m_playAllButton);

    BrandButton::Look exportLook;
    exportLook.symbol = "square.and.arrow.up"_sym;
    exportLook.foreground = AppGradients::brand();
    exportLook.idleFill = AppGradients::brandWash();
    exportLook.hoverFill = AppGradients::brand();
    exportLook.hoverForeground = QColor(Qt::white);
    m_exportButton = new BrandButton(tr("Export CSV"), exportLook, bar);
    m_exportButton->setObjectName(QStringLiteral("export"));
    connect(m_exportButton, &QAbstractButton::clicked, this, &JournalView::exportToCSV);
    row->addWidget(m_exportButton);
    return bar;
}

QWidget* JournalView::buildBottomBar()
{
    auto* bar = new QWidget(this);
    bar->setBackgroundRole(QPalette::Window);
    bar->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);

    BrandButton::Look addLook;
    addLook.symbol = "plus.circle.fill"_sym;
    addLook.foreground = AppGradients::brand();
    addLook.idleFill = AppGradients::brandWash();
    addLook.hoverFill = AppGradients::brandWash();
    addLook.symbolSize = 14;
    addLook.horizontalInset = 12;
    addLook.verticalInset = 6;
    addLook.cornerRadius = 8;
    m_addButton = new BrandButton(tr("Add Word"), addLook, bar);
    m_addButton->setObjectName(QStringLiteral("addWord"));
    connect(m_addButton, &QAbstractButton::clicked, this, &JournalView::addWord);
    row->addWidget(m_addButton);
    row->addStretch(1);
    m_totalLabel = textLabel(QString(), 11, QFont::Normal, secondary(this, 0.6), bar);
    m_totalLabel->setObjectName(QStringLiteral("journalTotal"));
    row->addWidget(m_totalLabel);
    return bar;
}

QWidget* JournalView::buildEmptyState()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("journalEmptyState"));
    QVBoxLayout* column = symbolColumn(page, 16, "book.closed"_sym, 48);
    auto* title = textLabel(tr("No words yet"), 20, QFont::DemiBold, secondary(this), page);
    title->setObjectName(QStringLiteral("journalEmptyTitle"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    m_emptyTitle = title;
    auto* hint = textLabel(QString(), 13, QFont::Normal, secondary(this, 0.7), page);
    hint->setTextFormat(Qt::RichText);
    hint->setText(QStringLiteral("<div style=\"line-height: 125%\">%1<br>%2</div>")
                      .arg(tr("Look up a word to get started, or click").toHtmlEscaped(),
                           tr("the + button below to add one manually.").toHtmlEscaped()));
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint);
    m_emptyHint = hint;
    column->addStretch(1);
    return page;
}

QWidget* JournalView::buildOpenFailure()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("journalOpenFailurePage"));
    QVBoxLayout* column = symbolColumn(page, 12, "exclamationmark.triangle.fill"_sym, 36);
    m_openFailureLabel = textLabel(QString(), 13, QFont::Medium, secondary(this), page);
    m_openFailureLabel->setObjectName(QStringLiteral("journalOpenFailure"));
    m_openFailureLabel->setAlignment(Qt::AlignCenter);
    m_openFailureLabel->setWordWrap(true);
    m_openFailureLabel->setTextFormat(Qt::PlainText);
    column->addWidget(m_openFailureLabel);
    // Where the file is, so the user can keep a copy before mending or
    // replacing it; selectable, to paste into a file manager or a shell.
    m_openFailurePath = textLabel(QString(), 12, QFont::Normal, secondary(this, 0.8), page);
    m_openFailurePath->setObjectName(QStringLiteral("journalOpenFailurePath"));
    m_openFailurePath->setAlignment(Qt::AlignCenter);
    m_openFailurePath->setWordWrap(true);
    m_openFailurePath->setTextFormat(Qt::PlainText);
    m_openFailurePath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_openFailurePath->setText(tr("The journal file is %1").arg(QDir::toNativeSeparators(m_storage.databasePath())));
    column->addWidget(m_openFailurePath);
    column->addStretch(1);
    return page;
}

QWidget* JournalView::buildSaveFailure()
{
    m_saveFailure = new QWidget(this);
    m_saveFailure->setObjectName(QStringLiteral("journalSaveFailure"));
    auto* row = new QHBoxLayout(m_saveFailure);
    row->setContentsMargins(16, 6, 16, 6);
    row->setSpacing(12);
    auto* retry = new QPushButton(m_saveFailure);
    retry->setObjectName(QStringLiteral("journalSaveRetry"));
    retry->setFlat(true);
    retry->setCursor(Qt::PointingHandCursor);
    const QColor orange = JournalCellDelegate::systemOrange();
    Symbols::apply(retry, "exclamationmark.triangle.fill"_sym, 14, orange);
    retry->setText(tr("Could not save to Journal. Click to try again."));
    retry->setStyleSheet(QStringLiteral("QPushButton { color: %1; text-align: left; border: none; }").arg(orange.name()));
    connect(retry, &QAbstractButton::clicked, this, &JournalView::retryFailedWrites);
    row->addWidget(retry, 1);
    auto* discard = new QPushButton(tr("Discard Changes"), m_saveFailure);
    discard->setObjectName(QStringLiteral("journalSaveDiscard"));
    connect(discard, &QAbstractButton::clicked, this, &JournalView::discardFailedWrites);
    row->addWidget(discard);
    m_saveFailure->hide();
    return m_saveFailure;
}

void JournalView::retryFailedWrites()
{
    // Each write is made once more; what fails again stays for the next try.
    int blanks = std::exchange(m_failedBlankAdds, 0);
    while (blanks-- > 0) {
        addBlankEntry();
    }
    for (const QUuid& id : std::exchange(m_failedDeletes, {})) {
        deleteEntry(id);
    }
    m_model->retryUnsaved();
    refresh();
}

void JournalView::discardFailedWrites()
{
    m_failedBlankAdds = 0;
    m_failedDeletes.clear();
    m_model->discardUnsaved();
    refresh();
}

void JournalView::deleteEntry(const QUuid& entryID)
{
    m_storage.deleteEntry(entryID, [self = QPointer<JournalView>(this), entryID](bool removed) {
        if (!self) {
            return;
        }
        if (!removed && self->m_storage.entry(entryID) && !self->m_failedDeletes.contains(entryID)) {
            self->m_failedDeletes.append(entryID);
        }
        self->refresh();
    });
}

void JournalView::addBlankEntry()
{
    m_storage.addBlankEntry([self = QPointer<JournalView>(this)](const std::optional<WordEntry>& made) {
        if (self && !made) {
            ++self->m_failedBlankAdds;
            self->refresh();
        }
    });
}

void JournalView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Whatever kept the file from opening (another program's lock) may be gone.
    m_storage.reopen();
}

QWidget* JournalView::buildNoResults()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("journalNoResults"));
    QVBoxLayout* column = symbolColumn(page, 12, "magnifyingglass"_sym, 36);
    m_noResultsLabel = textLabel(QString(), 16, QFont::Medium, secondary(this), page);
    m_noResultsLabel->setObjectName(QStringLiteral("journalNoResultsText"));
    m_noResultsLabel->setTextFormat(Qt::PlainText);
    m_noResultsLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(m_noResultsLabel);
    column->addStretch(1);
    return page;
}

void JournalView::buildTable()
{
    auto* table = new JournalTableView(this);
    m_table = table;
    m_table->setObjectName(QStringLiteral("journalTable"));
    m_table->setAccessibleName(tr("Saved words"));
    m_table->setHorizontalHeader(new JournalHeaderView(m_table));
    m_table->setModel(m_proxy);
    m_table->setItemDelegate(new JournalCellDelegate(m_table));
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setShowGrid(false);
    m_table->setAlternatingRowColors(true);
    m_table->setWordWrap(false);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(34);
    m_table->viewport()->setMouseTracking(true);
    m_table->viewport()->installEventFilter(this);

    QHeaderView* header = m_table->horizontalHeader();
    header->setHighlightSections(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(30);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int column = 0; column < JournalTableModel::ColumnCount; ++column) {
        header->resizeSection(column, columnWidths[column].ideal);
        if (columnWidths[column].fixed) {
            header->setSectionResizeMode(column, QHeaderView::Fixed);
        }
    }
    header->setSortIndicator(m_sortColumn, m_sortOrder);
    connect(header, &QHeaderView::sortIndicatorChanged, this, &JournalView::onSortIndicatorChanged);
    // A column the user drags keeps its width (not below its minimum) until
    // the table's own width changes and the columns are fitted again.
    connect(header, &QHeaderView::sectionResized, this, [this, header](int column, int, int size) {
        if (m_fittingColumns) {
            return;
        }
        m_columnsFitted = false;
        if (column < JournalTableModel::ColumnCount && size < columnWidths[column].minimum) {
            header->resizeSection(column, columnWidths[column].minimum);
        }
    });
    connect(m_table, &QAbstractItemView::clicked, this, &JournalView::onTableClicked);
    // The keyboard's click on a row button, and its Delete: the same
    // confirmation as the trash button's.
    connect(table, &JournalTableView::buttonCellActivated, this, &JournalView::onTableClicked);
    connect(table, &JournalTableView::deleteRequested, this, [this](const QModelIndex& proxyIndex) {
        const QModelIndex index = m_proxy->mapToSource(proxyIndex);
        if (index.isValid()) {
            confirmDelete(m_model->entryAt(index.row()).id);
        }
    });
}

void JournalView::fitColumns()
{
    const int available = m_table->viewport()->width();
    if (available <= 0) {
        return;
    }
    // The columns that show a whole badge or date get at least that much;
    // the source column as much as the widest tag in the journal needs.
    const int sourceNeed = m_sourceColumnNeed;
    static const int dateNeed = widestDateCell();
    int floors[JournalTableModel::ColumnCount] = {};
    floors[JournalTableModel::PartOfSpeechColumn] =
        JournalCellDelegate::partOfSpeechCellWidth(QStringLiteral("adjective"));
    floors[JournalTableModel::SourceColumn] = sourceNeed;
    floors[JournalTableModel::DateColumn] = dateNeed;
    floors[JournalTableModel::WordColumn] = columnWidths[JournalTableModel::WordColumn].minimum;

    // The ideal widths, scaled to the room there is; the text columns take
    // what is left over once the others have what they need.
    int idealSum = 0;
    int fixedSum = 0;
    for (int column = 0; column < JournalTableModel::ColumnCount; ++column) {
        (columnWidths[column].fixed ? fixedSum : idealSum) += columnWidths[column].ideal;
    }
    const double scale = std::max(0, available - fixedSum) / double(idealSum);
    int widths[JournalTableModel::ColumnCount] = {};
    int textIdeal = 0;
    int rest = available;
    for (int column = 0; column < JournalTableModel::ColumnCount; ++column) {
        const ColumnWidth& width = columnWidths[column];
        if (isTextColumn(column)) {
            textIdeal += width.ideal;
            continue;
        }
        widths[column] = width.fixed ? width.ideal
                                     : std::max(floors[column], int(std::min(1.0, scale) * width.ideal));
        rest -= widths[column];
    }
    // Text columns share the rest by their ideal widths; one held at its
    // floor leaves the others a little less.
    int textRoom = std::max(0, rest);
    int shareIdeal = textIdeal;
    for (int column = 0; column < JournalTableModel::ColumnCount; ++column) {
        if (isTextColumn(column) && floors[column] > 0 &&
            textRoom * columnWidths[column].ideal / shareIdeal < floors[column]) {
            widths[column] = floors[column];
            textRoom = std::max(0, textRoom - floors[column]);
            shareIdeal -= columnWidths[column].ideal;
        }
    }
    int given = 0;
    for (int column = 0; column < JournalTableModel::ColumnCount; ++column) {
        if (isTextColumn(column) && widths[column] == 0) {
            widths[column] = textRoom * columnWidths[column].ideal / shareIdeal;
            given += widths[column];
        }
    }
    // What rounding left over goes to the definitions.
    widths[JournalTableModel::DefinitionColumn] += std::max(0, textRoom - given);

    QHeaderView* header = m_table->horizontalHeader();
    m_fittingColumns = true;
    for (int column = 0; column < JournalTableModel::ColumnCount; ++column) {
        header->resizeSection(column, widths[column]);
    }
    m_fittingColumns = false;
    m_columnsFitted = true;
}

void JournalView::onSortIndicatorChanged(int column, Qt::SortOrder order)
{
    QHeaderView* header = m_table->horizontalHeader();
    if (!JournalFilterProxy::isSortable(column)) {
        // The pronounce, source and delete headers leave the order as it was.
        const QSignalBlocker blocker(header);
        header->setSortIndicator(m_sortColumn, m_sortOrder);
        return;
    }
    m_sortColumn = column;
    m_sortOrder = order;
    m_proxy->sort(column, order);
}

void JournalView::onTableClicked(const QModelIndex& proxyIndex)
{
    const QModelIndex index = m_proxy->mapToSource(proxyIndex);
    if (!index.isValid()) {
        return;
    }
    const WordEntry& entry = m_model->entryAt(index.row());
    if (index.column() == JournalTableModel::PronounceColumn) {
        if (m_speaker) {
            m_speaker->pronounce(entry.word);
        }
    } else if (index.column() == JournalTableModel::DeleteColumn) {
        confirmDelete(entry.id);
    }
}

bool JournalView::eventFilter(QObject* watched, QEvent* event)
{
    // Only a change of width refits: a widened column that brings up the
    // horizontal scroll bar makes the viewport lower, and must keep its width.
    if (watched == m_table->viewport() && event->type() == QEvent::Resize &&
        static_cast<QResizeEvent*>(event)->size().width() != static_cast<QResizeEvent*>(event)->oldSize().width()) {
        fitColumns();
    }
    if (watched == m_table->viewport() && event->type() == QEvent::MouseMove) {
        const auto* move = static_cast<QMouseEvent*>(event);
        const int column = m_table->indexAt(move->position().toPoint()).column();
        const bool button = column == JournalTableModel::PronounceColumn || column == JournalTableModel::DeleteColumn;
        m_table->viewport()->setCursor(button ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    return QWidget::eventFilter(watched, event);
}

QString JournalView::searchText() const
{
    return m_proxy->searchText();
}

void JournalView::setSearchText(const QString& text)
{
    m_searchField->setText(text);
}

int JournalView::filteredCount() const
{
    return m_proxy->rowCount();
}

JournalView::Content JournalView::content() const
{
    if (m_content->currentWidget() == m_emptyState) {
        return Content::emptyState;
    }
    if (m_content->currentWidget() == m_openFailure) {
        return Content::openFailure;
    }
    return m_content->currentWidget() == m_noResults ? Content::noResults : Content::table;
}

bool JournalView::isPlayingAll() const
{
    return m_playAll->isRunning();
}

std::optional<QUuid> JournalView::lookingUpEntryID() const
{
    return m_model->lookingUpEntryID();
}

void JournalView::measureSources()
{
    QSet<QString> tags;
    for (const WordEntry& entry : m_storage.entries()) {
        if (entry.source && !entry.source->isEmpty()) {
            tags.insert(*entry.source);
        }
    }
    int need = 0;
    for (const QString& tag : std::as_const(tags)) {
        need = std::max(need, JournalCellDelegate::sourceCellWidth(JournalCellDelegate::sourceText(tag)));
    }
    if (need != m_sourceColumnNeed) {
        m_sourceColumnNeed = need;
        // A new source may need a wider column; a width the user chose stays.
        if (m_columnsFitted) {
            fitColumns();
        }
    }
}

void JournalView::refresh()
{
    const int filtered = filteredCount();
    const bool searching = !m_proxy->searchText().isEmpty();
    m_countBadge->setCount(filtered);

    QWidget* page = m_table;
    if (filtered == 0) {
        page = searching ? m_noResults : m_emptyState;
    }
    // An empty list from a file that did not open would read as "No words yet".
    const std::optional<QString> failure = m_storage.openFailure();
    if (failure && filtered == 0) {
        page = m_openFailure;
        m_openFailureLabel->setText(*failure);
    }
    // Nothing that writes is offered while the file is not a journal that opened.
    m_addButton->setEnabled(!failure);
    m_saveFailure->setVisible(m_failedBlankAdds > 0 || !m_failedDeletes.isEmpty() || m_model->hasUnsaved());
    if (m_content->currentWidget() != page) {
        m_content->setCurrentWidget(page);
    }
    m_noResultsLabel->setText(tr("No results for ") + '"' + m_proxy->searchText() + '"');
    m_emptyTitle->setText(m_storage.hasLoaded() ? tr("No words yet") : tr("Loading journal…"));
    m_emptyHint->setVisible(m_storage.hasLoaded());

    m_totalLabel->setVisible(filtered > 0);
    m_totalLabel->setText(QString::number(m_storage.entries().size()) + tr(" total words in journal"));

    const bool playing = m_playAll->isRunning();
    if (playing) {
        m_playAllButton->setText(QStringLiteral("%1 (%2/%3)").arg(tr("Stop")).arg(m_playAll->currentIndex() + 1).arg(filtered));
    } else {
        m_playAllButton->setText(tr("Play All"));
    }
    if (m_playAllButton->property("playing").toBool() != playing) {
        m_playAllButton->setProperty("playing", playing);
        m_playAllButton->setLook(playAllLook(playing));
    }
    m_playAllButton->updateGeometry();
    m_playAllButton->setEnabled(filtered > 0);
}

void JournalView::playAllWords()
{
    QStringList words;
    for (int row = 0; row < m_proxy->rowCount(); ++row) {
        words << m_model->entryAt(m_proxy->mapToSource(m_proxy->index(row, 0)).row()).word;
    }
    if (words.isEmpty() || !m_speaker) {
        return;
    }
    m_playAll->start(words, m_speaker);
}

void JournalView::addWord()
{
    addBlankEntry();
}

void JournalView::autoLookup(const QString& word, const QUuid& entryID)
{
    if (!m_dictionary) {
        return;
    }
    m_model->setLookingUpEntryID(entryID);
    m_spinnerTimer->start();
    QPointer<JournalView> self(this);
    m_dictionary->lookup(word, true, [self, word, entryID](Decoded<DictionaryResult> result) {
        // Queued even when the answer came at once, so the fill always
        // follows the word's own write.
        QMetaObject::invokeMethod(
            qApp,
            [self, word, entryID, result = std::move(result)] {
                if (!self) {
                    return;
                }
                self->m_model->setLookingUpEntryID(std::nullopt);
                self->m_spinnerTimer->stop();
                if (!result.ok()) {
                    Log::line(QStringLiteral("JournalStorage: Auto-lookup failed for '") + word +
                              QStringLiteral("': ") + result.error().message);
                    return;
                }
                const std::optional<WordEntry> current = self->m_storage.entry(entryID);
                if (!current || !current->definition.isEmpty()) {
                    return;
                }
                WordEntry filled = *current;
                const auto& meanings = result.value().meanings;
                if (!meanings.empty() && !meanings.front().definitions.empty()) {
                    const Definition& first = meanings.front().definitions.front();
                    filled.definition = first.definition;
                    filled.example = first.example.value_or(QString());
                    filled.partOfSpeech = meanings.front().partOfSpeech;
                    filled.source = SourceTags::systemDictionary();
                }
                self->m_model->saveEntry(filled);
                Log::line(QStringLiteral("JournalStorage: ✅ Auto-populated entry for '") + word + '\'');
            },
            Qt::QueuedConnection);
    });
}

void JournalView::confirmDelete(const QUuid& entryID)
{
    const std::optional<WordEntry> entry = m_storage.entry(entryID);
    if (!entry) {
        return;
    }
    auto* alert = new QMessageBox(this);
    alert->setObjectName(QStringLiteral("deleteConfirmation"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setIcon(QMessageBox::Warning);
    alert->setWindowTitle(tr("Delete Entry"));
    alert->setText(tr("Delete Entry"));
    alert->setInformativeText(tr("Are you sure you want to delete ") + '"' + entry->word + '"' +
                              tr(" from your journal? This cannot be undone."));
    alert->setTextFormat(Qt::PlainText);
    QPushButton* cancel = alert->addButton(tr("Cancel"), QMessageBox::RejectRole);
    QPushButton* remove = alert->addButton(tr("Delete"), QMessageBox::DestructiveRole);
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    connect(remove, &QAbstractButton::clicked, this, [this, entryID] { deleteEntry(entryID); });
    alert->open();
}

void JournalView::showAlert(const QString& objectName, const QString& title, const QString& message)
{
    auto* alert = new QMessageBox(this);
    alert->setObjectName(objectName);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowTitle(title);
    alert->setText(title);
    alert->setInformativeText(message);
    alert->setTextFormat(Qt::PlainText);
    alert->addButton(tr("OK"), QMessageBox::AcceptRole);
    // A message box is only as wide as its text needs: a short one made a box
    // of 150 px whose title the window manager cut to a few letters. A spacer
    // across the box's grid is the one width a message box keeps.
    if (auto* grid = qobject_cast<QGridLayout*>(alert->layout())) {
        grid->addItem(new QSpacerItem(alertMinimumWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    alert->open();
}

QString JournalView::exportFileName(const QDateTime& time)
{
    const double seconds = double(time.toMSecsSinceEpoch()) / 1000.0;
    char digits[64];
    const auto end = std::to_chars(digits, digits + sizeof digits, seconds, std::chars_format::fixed).ptr;
    QString number = QString::fromLatin1(digits, int(end - digits));
    if (!number.contains('.')) {
        number += QStringLiteral(".0");
    }
    return QStringLiteral("Quillomarch_") + number + QStringLiteral(".csv");
}

void JournalView::exportToCSV()
{
    const QString csv = m_storage.exportToCSV();
    // The Desktop folder may be missing on a Linux desktop that never made one.
    // The user's own folder, not the app's: made with the usual mode.
    const QString desktop = AppPaths::desktopDir();
    QDir().mkpath(desktop);
    QDateTime time = Clock::shared().now();
    QString path = QDir(desktop).filePath(exportFileName(time));
    // An earlier export is never replaced, even one made within the same millisecond.
    while (QFileInfo::exists(path)) {
        time = time.addMSecs(1);
        path = QDir(desktop).filePath(exportFileName(time));
    }
    QSaveFile file(path);
    const QByteArray bytes = csv.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        const QString error = file.errorString();
        Log::line(QStringLiteral("Error exporting CSV: ") + error);
        showAlert(QStringLiteral("exportFailedAlert"), tr("Export Failed"),
                  tr("The CSV file could not be saved: ") + error);
        return;
    }
    // Which of the files on the Desktop is this one: the name carries a time.
    showAlert(QStringLiteral("exportAlert"), tr("Export Complete"),
              tr("CSV file has been saved to your Desktop.") + QStringLiteral("\n\n") +
                  QDir::toNativeSeparators(path));
}
