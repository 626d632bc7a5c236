/*
 * Keeps the journal's rows as the file holds them, the changes not yet confirmed (one per row id),
 * and the shown list: the saved rows with the last run's kept writes and then the changes laid
 * over in the order first made. add, edit and remove update the shown list at once and give the
 * change a new version; queue marks a row, take builds its Write, and answered folds the result
 * into the saved list, dropping the change only when no newer version came after. Failed changes
 * can be retried, discarded, or turned into kept writes.
 */
#include "services/journal/JournalChanges.h"

#include <algorithm>

using KeptWrite = JournalKeptFile::Write;

void JournalChanges::setSaved(JournalList saved)
{
    m_saved = std::move(saved);
    reshow();
}

void JournalChanges::setKeptFromLastRun(QList<KeptWrite> kept)
{
    m_keptFromLastRun = std::move(kept);
    reshow();
}

void JournalChanges::keptChangeMade(const KeptWrite& write)
{
    // Only the saved list takes the write here; the shown list is not rebuilt.
    JournalKeptFile::apply(write, m_saved);
}

quint64 JournalChanges::touch(Change& change)
{
    // One counter serves every row, so versions rise across all changes; a new change also clears
    // any earlier failure.
    change.version = ++m_nextVersion;
    change.state = State::waiting;
    change.refused = false;
    return change.version;
}

quint64 JournalChanges::add(const WordEntry& entry, bool blank)
{
    // An add replaces whatever change the id had before.
    Change& change = m_changes[entry.id];
    change = Change{};
    change.kind = Kind::add;
    change.blank = blank;
    change.row = entry;
    change.fields = WordEntry::textFields;
    // order is set when a row's change is first made and kept by later edits; reshow replays
    // changes by it.
    change.order = ++m_nextOrder;
    layOver(m_shown, entry.id, change);
    ++m_shownGeneration;
    return touch(change);
}

std::optional<quint64> JournalChanges::edit(const QUuid& id, WordEntry::Fields fields, const WordEntry& values)
{
    // Only a shown row can be edited; the values go into both the change and the shown row, so no
    // rebuild is needed.
    std::optional<WordEntry> row = m_shown.find(id);
    if (!row) {
        return std::nullopt;
    }
    auto it = m_changes.find(id);
    if (it == m_changes.end()) {
        it = m_changes.insert(id, Change{});
        it->kind = Kind::edit;
        it->order = ++m_nextOrder;
    }
    Change& change = *it;
    change.row.id = id;
    change.row.takeFields(fields, values);
    // An add already covers all text fields, so only an edit widens its set: editing the word and
    // then the definition leaves both marked.
    if (change.kind == Kind::edit) {
        change.fields |= fields;
    }
    row->takeFields(fields, values);
    m_shown.replace(*row);
    ++m_shownGeneration;
    return touch(change);
}

std::optional<quint64> JournalChanges::remove(const QUuid& id)
{
    if (m_shown.indexOf(id) < 0) {
        return std::nullopt;
    }
    m_shown.remove(id);
    ++m_shownGeneration;
    auto it = m_changes.find(id);
    if (it != m_changes.end() && it->kind == Kind::add && !it->landed && !it->underWay) {
        // It never reached the file, and no write of it is on its way there:
        // there is nothing to delete.
        const quint64 version = ++m_nextVersion;
        m_changes.erase(it);
        return version;
    }
    if (it == m_changes.end()) {
        it = m_changes.insert(id, Change{});
        it->order = ++m_nextOrder;
    }
    // An edit, or an add that has landed or is being written, becomes a remove; its values are
    // cleared since the file names the row by id.
    it->kind = Kind::remove;
    it->row = WordEntry{};
    it->row.id = id;
    it->fields = {};
    return touch(*it);
}

std::optional<QUuid> JournalChanges::addNotLandedLike(const WordEntry& entry) const
{
    // Matches word and definition without regard to case, among adds not yet in the file and never
    // blank ones; of several matches, the first met while iterating is returned.
    const QString word = entry.word.toLower();
    const QString definition = entry.definition.toLower();
    for (auto it = m_changes.cbegin(); it != m_changes.cend(); ++it) {
        const Change& change = *it;
        if (change.kind == Kind::add && !change.landed && !change.blank && change.row.word.toLower() == word &&
            change.row.definition.toLower() == definition) {
            return it.key();
        }
    }
    return std::nullopt;
}

std::optional<quint64> JournalChanges::askAgain(const QUuid& id)
{
    const auto it = m_changes.find(id);
    if (it == m_changes.end()) {
        return std::nullopt;
    }
    // A write already on its way carries the change: its answer is the one.
    if (it->state == State::waiting) {
        return it->version;
    }
    // The version stays the same, so an answer to a write made from it still matches.
    it->state = State::waiting;
    it->refused = false;
    return it->version;
}

bool JournalChanges::queue(const QUuid& id)
{
    const auto it = m_changes.find(id);
    // A row is queued at most once: a second call while it waits returns false.
    if (it == m_changes.end() || it->queued) {
        return false;
    }
    it->queued = true;
    return true;
}

std::optional<JournalChanges::Write> JournalChanges::take(const QUuid& id)
{
    const auto it = m_changes.find(id);
    if (it == m_changes.end() || !it->queued) {
        return std::nullopt;
    }
    Change& change = *it;
    change.queued = false;
    Write write;
    write.id = id;
    write.version = change.version;
    write.blank = change.blank;
    // An add goes out as an add until it lands; after that its later changes go as edits.
    if (change.kind == Kind::add && !change.landed) {
        write.kind = Kind::add;
        write.row = change.row;
    } else if (change.kind == Kind::remove) {
        write.kind = Kind::remove;
        write.row.id = id;
    } else {
        // The whole row as it is shown: the file's text of the fields the
        // user left alone, the newest of those they changed.
        std::optional<WordEntry> row = m_shown.find(id);
        // When the shown list lacks the row, the saved row with the changed fields laid on is sent
        // instead.
        if (!row) {
            row = m_saved.find(id);
            if (row) {
                row->takeFields(change.fields, change.row);
            }
        }
        if (!row) {
            // Its row is in no list: the file no longer has it either.
            m_changes.erase(it);
            return std::nullopt;
        }
        write.kind = Kind::edit;
        write.row = *row;
    }
    // The change stays in the map until its answer arrives.
    change.underWay = true;
    change.sentVersion = change.version;
    return write;
}

void JournalChanges::answered(const Write& write, bool landed, bool mayLandLater, const QString& problem)
{
    // The saved list follows the file whatever the change is now, placing rows as layOver does:
    // blank adds on top, others sorted.
    if (landed) {
        switch (write.kind) {
        case Kind::add:
            if (write.blank) {
                m_saved.prepend(write.row);
            } else {
                m_saved.insertSorted(write.row);
            }
            break;
        case Kind::edit:
            m_saved.replace(write.row);
            break;
        case Kind::remove:
            m_saved.remove(write.id);
            break;
        }
    }
    const auto it = m_changes.find(write.id);
    if (it == m_changes.end()) {
        return;
    }
    Change& change = *it;
    change.underWay = false;
    if (landed) {
        // Only an answer to the newest version ends the change. An add sent as version 5 and then
        // edited to 6: the add lands, version 6 remains, and the change becomes a full-field edit
        // of the row now in the file.
        if (change.version == write.version) {
            m_changes.erase(it);
            return;
        }
        // A newer change of the row waits behind this write and is carried
        // by the next one, made on the row the file now holds.
        if (write.kind == Kind::add) {
            change.landed = true;
            if (change.kind == Kind::add) {
                change.kind = Kind::edit;
                change.fields = WordEntry::textFields;
            }
        }
        return;
    }
    // If the row is already queued again, its state is left alone, since that next write will
    // answer.
    change.problem = problem;
    if (mayLandLater) {
        change.turnedAway = true;
    }
    if (!change.queued) {
        change.state = State::failed;
        // refused means the write cannot land later; failedToTryAgain skips such changes unless
        // asked.
        change.refused = !mayLandLater;
        ++m_failureGeneration;
    }
}

void JournalChanges::answeredWithNoRow(const Write& write)
{
    // The file has no such row: the saved row and any change are dropped, and the shown list is
    // rebuilt.
    m_saved.remove(write.id);
    m_changes.remove(write.id);
    reshow();
}

JournalChanges::AddStanding JournalChanges::addStanding(const QUuid& id) const
{
    const auto it = m_changes.constFind(id);
    if (it == m_changes.cend()) {
        // With no change, the row has landed if the file holds it and is gone otherwise.
        return m_saved.indexOf(id) >= 0 ? AddStanding::landed : AddStanding::gone;
    }
    if (it->kind == Kind::remove) {
        return AddStanding::gone;
    }
    if (it->kind == Kind::add && !it->landed) {
        switch (it->state) {
        case State::waiting:
            return AddStanding::waiting;
        case State::failed:
            return AddStanding::failed;
        case State::kept:
            return AddStanding::kept;
        }
    }
    // An edit, or an add that has landed, counts as landed.
    return AddStanding::landed;
}

QString JournalChanges::problemOf(const QUuid& id) const
{
    const auto it = m_changes.constFind(id);
    return it == m_changes.cend() ? QString() : it->problem;
}

std::optional<JournalChanges::State> JournalChanges::stateOf(const QUuid& id) const
{
    const auto it = m_changes.constFind(id);
    if (it == m_changes.cend()) {
        return std::nullopt;
    }
    return it->state;
}

bool JournalChanges::anyFailed() const
{
    return failedCount() > 0;
}

int JournalChanges::failedCount() const
{
    return int(std::count_if(m_changes.cbegin(), m_changes.cend(),
                             [](const Change& change) { return change.state == State::failed; }));
}

bool JournalChanges::onlyRemovalsFailed() const
{
    // False when nothing has failed; true only when every failed change is a removal.
    bool any = false;
    for (const Change& change : m_changes) {
        if (change.state != State::failed) {
            continue;
        }
        if (change.kind != Kind::remove) {
            return false;
        }
        any = true;
    }
    return any;
}

QList<QUuid> JournalChanges::idsInOrder(const std::function<bool(const Change&)>& which,
                                        bool byLastChange) const
{
    QList<std::pair<quint64, QUuid>> found;
    for (auto it = m_changes.cbegin(); it != m_changes.cend(); ++it) {
        if (which(*it)) {
            // Sorted by version, the last change, or by order, the first one; the map's own
            // iteration order is not used.
            found.append({byLastChange ? it->version : it->order, it.key()});
        }
    }
    // Each counter gives every change its own number, so the id never decides the sort.
    std::sort(found.begin(), found.end());
    QList<QUuid> ids;
    for (const auto& [place, id] : found) {
        ids.append(id);
    }
    return ids;
}

QList<QUuid> JournalChanges::failedToTryAgain(bool refusedToo)
{
    const QList<QUuid> ids = idsInOrder([refusedToo](const Change& change) {
        return change.state == State::failed && (refusedToo || !change.refused);
    });
    // Retried changes wait again with their versions kept; refused ones stay failed unless
    // refusedToo is set.
    for (const QUuid& id : ids) {
        Change& change = m_changes[id];
        change.state = State::waiting;
        change.refused = false;
    }
    return ids;
}

void JournalChanges::discardFailed()
{
    bool any = false;
    for (auto it = m_changes.begin(); it != m_changes.end();) {
        // A failed change whose write is queued or under way is left for its answer.
        if (it->state == State::failed && !it->queued && !it->underWay) {
            it = m_changes.erase(it);
            any = true;
        } else {
            ++it;
        }
    }
    if (any) {
        reshow();
    }
}

std::optional<KeptWrite> JournalChanges::keptWrite(const QUuid& id, const Change& change) const
{
    if (change.kind == Kind::add && !change.landed) {
        // An add not yet in the file is kept whole, as a blank or a plain add.
        return KeptWrite{change.blank ? KeptWrite::Kind::blank : KeptWrite::Kind::add, change.row};
    }
    if (change.kind == Kind::remove) {
        // The file names the row by its id alone; the word is for the notices.
        return KeptWrite{KeptWrite::Kind::remove, m_saved.find(id).value_or(change.row)};
    }
    const std::optional<WordEntry> row = m_shown.find(id);
    // An edit whose row is no longer shown gives nothing to keep.
    if (!row) {
        return std::nullopt;
    }
    return KeptWrite{KeptWrite::Kind::update, *row};
}

QList<KeptWrite> JournalChanges::keepAll(QStringList* causes)
{
    QList<KeptWrite> writes;
    for (const QUuid& id : idsInOrder([](const Change& change) {
             // Changes already kept and refused failures are skipped; each other change becomes a
             // kept write, and its problem is gathered once.
             return change.state != State::kept && !(change.state == State::failed && change.refused);
         })) {
        Change& change = m_changes[id];
        const std::optional<KeptWrite> write = keptWrite(id, change);
        if (!write) {
            continue;
        }
        change.state = State::kept;
        writes.append(*write);
        if (causes && !change.problem.isEmpty() && !causes->contains(change.problem)) {
            causes->append(change.problem);
        }
    }
    return writes;
}

QList<KeptWrite> JournalChanges::turnedAway() const
{
    QList<KeptWrite> writes;
    for (const QUuid& id : idsInOrder([](const Change& change) {
             // Like keepAll but leaves states untouched, and takes only changes turned away by a
             // write that may land later.
             return change.turnedAway && change.state != State::kept &&
                    !(change.state == State::failed && change.refused);
         })) {
        if (const std::optional<KeptWrite> write = keptWrite(id, m_changes.value(id))) {
            writes.append(*write);
        }
    }
    return writes;
}

void JournalChanges::layOver(JournalList& list, const QUuid& id, const Change& change) const
{
    switch (change.kind) {
    case Kind::add:
        // A landed add falls through to the edit case, since its row is already in the list.
        if (!change.landed) {
            if (change.blank) {
                list.prepend(change.row);
            } else {
                list.insertSorted(change.row);
            }
            return;
        }
        [[fallthrough]];
    case Kind::edit:
        if (std::optional<WordEntry> row = list.find(id)) {
            row->takeFields(change.fields, change.row);
            list.replace(*row);
        }
        return;
    case Kind::remove:
        list.remove(id);
        return;
    }
}

JournalList JournalChanges::laidOver(JournalList list, const QList<KeptWrite>& kept)
{
    for (const KeptWrite& write : kept) {
        JournalKeptFile::apply(write, list);
    }
    return list;
}

void JournalChanges::reshow()
{
    // Every rebuild counts as a new shown generation, even when the list comes out the same.
    ++m_shownGeneration;
    // With nothing to lay over, the saved list is shown as is.
    if (m_changes.isEmpty() && m_keptFromLastRun.isEmpty()) {
        m_shown = m_saved;
        return;
    }
    JournalList shown = laidOver(m_saved, m_keptFromLastRun);
    // Changes are laid over in the order first made, on top of the last run's kept writes.
    for (const QUuid& id : idsInOrder([](const Change&) { return true; }, false)) {
        layOver(shown, id, m_changes.value(id));
    }
    m_shown = std::move(shown);
}
