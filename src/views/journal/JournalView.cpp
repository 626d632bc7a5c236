#include "views/journal/JournalView.h"

#include "models/SourceTags.h"

#include "services/dictionary/WordLookup.h"
#include "services/journal/JournalStorage.h"
#include "utilities/Log.h"
#include "views/journal/BrandButton.h"
#include "views/journal/JournalCellDelegate.h"
#include "views/journal/JournalColumnFitter.h"
#include "views/journal/JournalCsvExport.h"
#include "views/journal/JournalFilterProxy.h"
#include "views/journal/JournalHeaderView.h"
#include "views/journal/JournalPageParts.h"
#include "views/journal/JournalTableModel.h"
#include "views/journal/JournalTableView.h"
#include "views/journal/JournalToolbar.h"
#include "views/journal/PlayAllRunner.h"
#include "views/journal/PlayerSpeaker.h"
#include "views/journal/WordSpeaker.h"
#include "views/widgets/GradientPainter.h"
#include "views/widgets/ReaderNotice.h"
#include "views/widgets/Symbols.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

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
    m_toolbar = new JournalToolbar(this);
    connect(m_toolbar, &JournalToolbar::searchTextChanged, this, [this](const QString& text) {
        m_proxy->setSearchText(text);
        refresh();
    });
    connect(m_toolbar, &JournalToolbar::playAllClicked, this, [this] {
        if (m_playAll->isRunning()) {
            m_playAll->stop();
            if (m_speaker) {
                m_speaker->stop();
            }
        } else {
            playAllWords();
        }
    });
    connect(m_toolbar, &JournalToolbar::exportClicked, this, &JournalView::exportToCSV);
    layout->addWidget(m_toolbar);
    layout->addWidget(JournalPageParts::divider(this));
    layout->addWidget(buildSaveFailure());
    m_pages = new JournalContentPages(m_storage.databasePath(), this);
    buildTable();
    m_pages->addTable(m_table);
    layout->addWidget(m_pages, 1);
    layout->addWidget(JournalPageParts::divider(this));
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
    connect(&m_storage, &JournalStorage::entriesChanged, this,
            [this] { m_columns->measureSources(m_storage.entries()); });
    connect(m_model, &JournalTableModel::autoLookupRequested, this, &JournalView::autoLookup);
    connect(&m_storage, &JournalStorage::changesChanged, this, &JournalView::refresh);
    connect(m_playAll, &PlayAllRunner::currentIndexChanged, this, &JournalView::refresh);
    connect(m_playAll, &PlayAllRunner::runningChanged, this, &JournalView::refresh);
    m_columns->measureSources(m_storage.entries());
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
    m_totalLabel = JournalPageParts::textLabel(QString(), 11, QFont::Normal, JournalPageParts::secondary(this, 0.6), bar);
    m_totalLabel->setObjectName(QStringLiteral("journalTotal"));
    row->addWidget(m_totalLabel);
    return bar;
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
    retry->setText(failureWords());
    retry->setStyleSheet(QStringLiteral("QPushButton { color: %1; text-align: left; border: none; }").arg(orange.name()));
    connect(retry, &QAbstractButton::clicked, this, &JournalView::retryFailedWrites);
    row->addWidget(retry);
    m_notKept = new QLabel(m_saveFailure);
    m_notKept->setObjectName(QStringLiteral("journalSaveNotKept"));
    m_notKept->setWordWrap(true);
    m_notKept->setTextFormat(Qt::PlainText);
    m_notKept->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(orange.name()));
    m_notKept->hide();
    row->addWidget(m_notKept, 1);
    auto* discard = new QPushButton(tr("Discard Changes"), m_saveFailure);
    discard->setObjectName(QStringLiteral("journalSaveDiscard"));
    connect(discard, &QAbstractButton::clicked, this, &JournalView::discardFailedWrites);
    row->addWidget(discard);
    m_saveFailure->hide();
    // The bar shows without taking the keyboard from where the user is: a
    // reader hears it as it comes, wherever the focus is.
    m_failureNotice = new ReaderNotice(this);
    m_failureNotice->setObjectName(QStringLiteral("journalSaveFailureNotice"));
    return m_saveFailure;
}

QString JournalView::failureWords() const
{
    // Words for any way of pressing it, naming what the file did not take.
    return m_storage.onlyDeletesFailed() ? tr("Could not delete from Journal. Try again?")
                                         : tr("Could not save to Journal. Try again?");
}

void JournalView::retryFailedWrites()
{
    m_storage.retryFailedChanges();
}

void JournalView::discardFailedWrites()
{
    m_storage.discardFailedChanges();
}

void JournalView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Whatever kept the file from opening (another program's lock) may be gone.
    m_storage.reopen();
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

    QHeaderView* header = m_table->horizontalHeader();
    header->setHighlightSections(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(30);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_columns = new JournalColumnFitter(m_table);
    header->setSortIndicator(m_sortColumn, m_sortOrder);
    connect(header, &QHeaderView::sortIndicatorChanged, this, &JournalView::onSortIndicatorChanged);
    auto* sortNotice = new ReaderNotice(this);
    sortNotice->setObjectName(QStringLiteral("journalSortNotice"));
    connect(static_cast<JournalHeaderView*>(header), &JournalHeaderView::sortChosen, sortNotice,
            &ReaderNotice::say);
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

QString JournalView::searchText() const
{
    return m_proxy->searchText();
}

void JournalView::setSearchText(const QString& text)
{
    m_toolbar->setSearchText(text);
}

int JournalView::filteredCount() const
{
    return m_proxy->rowCount();
}

JournalView::Content JournalView::content() const
{
    return m_pages->page();
}

bool JournalView::isPlayingAll() const
{
    return m_playAll->isRunning();
}

std::optional<QUuid> JournalView::lookingUpEntryID() const
{
    return m_model->lookingUpEntryID();
}

void JournalView::refresh()
{
    const int filtered = filteredCount();
    const bool searching = !m_proxy->searchText().isEmpty();
    m_toolbar->setCount(filtered);

    Content page = Content::table;
    if (filtered == 0) {
        page = searching ? Content::noResults : Content::emptyState;
    }
    // An empty list from a file that did not open would read as "No words yet".
    const std::optional<QString> failure = m_storage.openFailure();
    if (failure && filtered == 0) {
        page = Content::openFailure;
        m_pages->setOpenFailure(*failure);
    }
    // Nothing that writes is offered while the file is not a journal that opened.
    m_addButton->setEnabled(!failure);
    m_saveFailure->findChild<QAbstractButton*>(QStringLiteral("journalSaveRetry"))->setText(failureWords());
    const bool failed = m_storage.hasFailedChanges();
    if (failed && !m_storage.failuresTold()) {
        // Told once, not at each visit of the tab (each builds a new bar), and
        // again when a change fails anew.
        m_storage.markFailuresTold();
        m_failureNotice->say(m_saveFailure->findChild<QAbstractButton*>(QStringLiteral("journalSaveRetry"))->text());
    } else if (!failed && !m_saveFailure->isHidden() && m_saveFailure->isAncestorOf(QApplication::focusWidget())) {
        // "Try again" or "Discard Changes" pressed from the keyboard: the
        // bar goes, and the keyboard goes to the rows the changes are on,
        // rather than to whatever follows the bar.
        m_pages->currentWidget()->setFocus(Qt::OtherFocusReason);
    }
    m_saveFailure->setVisible(failed);
    // The changes would be lost with the app: the user may still copy them
    // elsewhere, or make room, before quitting.
    const std::optional<QString> notKept = m_storage.keepProblem();
    m_notKept->setText(notKept
                           ? tr("These changes cannot be kept if Quillomarch quits now (%1).").arg(*notKept)
                           : QString());
    m_notKept->setVisible(failed && notKept.has_value());
    m_pages->setSearchText(m_proxy->searchText());
    m_pages->showPage(page);
    m_pages->setLoaded(m_storage.hasLoaded());

    m_totalLabel->setVisible(filtered > 0);
    const qsizetype total = m_storage.entries().size();
    m_totalLabel->setText(total == 1 ? tr("1 total word in journal")
                                     : QString::number(total) + tr(" total words in journal"));

    m_toolbar->showPlayAll(m_playAll->isRunning(), m_playAll->currentIndex(), filtered);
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
    // The new row is listed at once, and takes the keyboard, so what is
    // typed next goes into it.
    focusWordCell(m_storage.addBlankEntry().id);
}

void JournalView::focusWordCell(const QUuid& entryID)
{
    // A search that does not list the row leaves the keyboard where it is.
    const int row = m_model->rowOf(entryID);
    const QModelIndex index = row < 0 ? QModelIndex()
                                      : m_proxy->mapFromSource(m_model->index(row, JournalTableModel::WordColumn));
    if (!index.isValid()) {
        return;
    }
    // On the cell, not in an editor: a key typed there opens it, as on any
    // cell, and a click elsewhere writes nothing.
    m_table->setCurrentIndex(index);
    m_table->scrollTo(index);
    m_table->setFocus(Qt::OtherFocusReason);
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
                WordEntry filled;
                WordEntry::Fields fields;
                const auto& meanings = result.value().meanings;
                if (!meanings.empty() && !meanings.front().definitions.empty()) {
                    const Definition& first = meanings.front().definitions.front();
                    filled.definition = first.definition;
                    filled.example = first.example.value_or(QString());
                    filled.partOfSpeech = meanings.front().partOfSpeech;
                    filled.source = SourceTags::systemDictionary();
                    fields = WordEntry::Field::definition | WordEntry::Field::example |
                             WordEntry::Field::partOfSpeech | WordEntry::Field::source;
                }
                // Written also when nothing was found: the row is written as it stands.
                self->m_storage.editEntry(entryID, fields, filled);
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
    // The row leaves the list at once, whatever the file answers, and the
    // keyboard goes to the row in its place as the alert closes: a reader
    // hears that row once. A delete the file does not take is said by the
    // save-failure bar, with the row's other changes.
    connect(remove, &QAbstractButton::clicked, this, [this, entryID] { m_storage.deleteEntry(entryID); });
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

void JournalView::exportToCSV()
{
    // Before the rows are read (still loading, or a file that did not open)
    // the list is empty, not the journal: a file holding the header alone
    // would pass for its export.
    if (!m_storage.hasReadJournal()) {
        const QString why = m_storage.openFailure().value_or(tr("The journal has not finished loading."));
        Log::line(QStringLiteral("Error exporting CSV: ") + why);
        showAlert(QStringLiteral("exportFailedAlert"), tr("Export Failed"),
                  why + QStringLiteral("\n\n") + tr("Nothing was exported."));
        return;
    }
    const auto saved = JournalCsvExport::save(m_storage.exportToCSV());
    if (!saved) {
        const QString error = saved.error().message;
        Log::line(QStringLiteral("Error exporting CSV: ") + error);
        showAlert(QStringLiteral("exportFailedAlert"), tr("Export Failed"),
                  tr("The CSV file could not be saved: ") + error);
        return;
    }
    // Which of the files on the Desktop is this one: the name carries a time.
    showAlert(QStringLiteral("exportAlert"), tr("Export Complete"),
              tr("CSV file has been saved to your Desktop.") + QStringLiteral("\n\n") +
                  QDir::toNativeSeparators(saved.value()));
}
