#include "search/searchcontroller.h"
#include "search/resultmodel.h"
#include "search/rowtexts.h"
#include "common/dpi.h"

#include <QFontMetrics>
#include <algorithm>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>

namespace {
constexpr int kFrameMillis = 16;
constexpr qint64 kProgressMillis = 100;
// Below this many rows a sort takes less than a frame and is done at once.
constexpr int kBackgroundSortRows = 10000;
// A list in sorting mode merges each batch into its place: smaller batches keep each merge short.
constexpr qsizetype kSortedModeBatchRows = 4096;
// The list takes in at most this many rows in one go; the rest follow at once, after whatever else
// waits for the window, so taking in a large hand-off never holds the window up for long.
constexpr qsizetype kRowsPerStep = 4096;
// A walk still running this long after a stop request (or when the window closes) waits in a request
// to a file system that no longer answers (a share gone away): the search ends without it.
constexpr int kStuckWalkMillis = 60;
} // namespace

SearchController::SearchController(ResultModel *model, QStatusBar *statusBar, FolderObserver folderObserver,
                                   QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_folderObserver(std::move(folderObserver))
{
    setupBusyIndicator(statusBar);
    m_frame.setSingleShot(true);
    m_frame.setInterval(kFrameMillis);
    connect(&m_frame, &QTimer::timeout, this, &SearchController::insertTakenRows);
    m_stuckWalk.setSingleShot(true);
    connect(&m_stuckWalk, &QTimer::timeout, this, &SearchController::endWithoutStuckWalk);
    connect(m_model, &ResultModel::sortFinished, this, [this] {
        if (m_clickedDuringSort >= 0)
            sortByColumn(std::exchange(m_clickedDuringSort, -1));
    });
}

SearchController::~SearchController()
{
    if (!m_worker)
        return;
    m_run->requestStop();
    if (m_worker->wait(QDeadlineTimer(kStuckWalkMillis)))
        delete m_worker.data();
    else
        leaveWalkBehind();
}

// The walk waits in a request that may never return: it is left to end on its own (then it deletes
// itself), and nothing it still sends reaches this controller.
void SearchController::leaveWalkBehind()
{
    ++m_generation;
    if (m_worker)
        disconnect(m_worker, nullptr, this, nullptr);
    m_worker = nullptr;
}

// The stop request was not noticed in time: the search ends with the rows handed over so far.
void SearchController::endWithoutStuckWalk()
{
    if (!m_walking)
        return;
    leaveWalkBehind();
    m_interrupted = true;
    m_stopElapsedText = elapsedSecondsText(m_run->stopwatch.nsecsElapsed());
    walkDone();
}

void SearchController::setupBusyIndicator(QStatusBar *statusBar)
{
    m_busyBar = new QProgressBar(statusBar);
    m_busyBar->setObjectName(QStringLiteral("SearchBusyBar"));
    m_busyBar->setRange(0, 0); // no end known: the bar shows activity only
    m_busyBar->setTextVisible(false);
    m_busyBar->setMaximumWidth(ScaleDimension(60));
    m_busyBar->setMaximumHeight(ScaleDimension(14));
    m_busyLabel = new QLabel(statusBar);
    m_busyLabel->setObjectName(QStringLiteral("SearchBusyLabel"));
    m_busyLabel->setTextFormat(Qt::PlainText);
    statusBar->addPermanentWidget(m_busyLabel);
    statusBar->addPermanentWidget(m_busyBar);
    m_busyBar->hide();
    m_busyLabel->hide();
}

void SearchController::start(Category category, const QString &folder, const QString &extensions, SearchOptions options,
                             RowSieve *sieve)
{
    if (m_searching)
        return;
    m_searching = true;
    m_walking = true;
    m_stopRequested = false;
    m_category = category;
    m_interrupted = false;
    m_stopElapsedText.clear();
    m_taken.clear();
    m_takenFromFront = 0;
    m_folder.clear();
    m_found = 0;
    m_sieve = sieve;
    m_sieving = sieve != nullptr;
    if (sieve) {
        m_sieveConnections = {connect(sieve, &RowSieve::rowsConfirmed, this, &SearchController::takeConfirmed),
                              connect(sieve, &RowSieve::findingsCounted, this, &SearchController::takeCounts),
                              connect(sieve, &RowSieve::finished, this, &SearchController::sieveDone)};
    }
    m_model->clear(sieve != nullptr);
    m_model->resetSortedColumn();
    m_busyLabel->setText(FormatThousands(0));
    m_busyLabel->setToolTip(QString());
    m_busyLabel->show();
    m_busyBar->show();
    emit started();

    if (m_model->sortingMode())
        options.maxBatchRows = kSortedModeBatchRows;
    m_run = std::make_shared<SearchRun>();
    auto *worker = new TFileSearcher(m_run, folder, extensions, options, m_folderObserver);
    // What a walk left behind still sends (already queued when it was left) is ignored.
    const quint64 generation = ++m_generation;
    connect(
        worker, &TFileSearcher::batchReady, this,
        [this, generation] {
            if (generation == m_generation)
                takeBatches();
        },
        Qt::QueuedConnection);
    connect(
        worker, &TFileSearcher::stopNoticed, this,
        [this, generation](const QString &elapsedText) {
            if (generation == m_generation)
                noteStop(elapsedText);
        },
        Qt::QueuedConnection);
    connect(
        worker, &TFileSearcher::walkFinished, this,
        [this, generation] {
            if (generation == m_generation)
                walkDone();
        },
        Qt::QueuedConnection);
    // The worker goes once its walk has ended, also when this controller has left it behind (this
    // connection is the worker's own). Its thread has then only Qt's own finishing left.
    connect(
        worker, &TFileSearcher::walkFinished, worker,
        [worker] {
            worker->wait();
            worker->deleteLater();
        },
        Qt::QueuedConnection);
    m_worker = worker;
    m_sinceProgress.start();
    worker->start();
}

void SearchController::stop()
{
    if (!m_searching || !m_run)
        return;
    m_stopRequested = true;
    m_run->requestStop();
    if (m_sieving) {
        // Once the walk is over the stop ends the reading: the time shown is the time until now.
        if (!m_walking && !m_interrupted)
            noteStop(elapsedSecondsText(m_run->stopwatch.nsecsElapsed()));
        m_sieve->stop();
    }
    if (m_walking && !m_stuckWalk.isActive())
        m_stuckWalk.start(kStuckWalkMillis);
}

// The worker is given its slots back at once; the rows wait here for the next frame.
void SearchController::takeBatches()
{
    if (!m_run)
        return;
    for (RowBatch &batch : m_run->takeBatches()) {
        if (!m_sieve && !batch.rows.isEmpty())
            m_taken.push_back({std::move(batch.rows), {}});
        else if (m_sieving && !batch.rows.isEmpty()) // a sieve that was stopped takes no more rows
            m_sieve->add(batch.rows);
        m_folder = std::move(batch.folder);
        m_found = batch.found;
    }
    if (!m_frame.isActive())
        m_frame.start(kFrameMillis);
}

// Rows the sieve let through wait for the next frame like the walk's.
void SearchController::takeConfirmed(const QList<ResultRow> &rows, const QList<RowFinding> &findings)
{
    if (!m_searching || rows.isEmpty())
        return;
    m_taken.push_back({rows, findings});
    if (!m_frame.isActive())
        m_frame.start(kFrameMillis);
}

// A count goes to its row where it waits for the list, else to the list: the model ignores a count
// whose row is gone (removed by the user).
void SearchController::takeCounts(const QList<FindingCount> &counts)
{
    if (!m_searching)
        return;
    std::unordered_map<quint64, int> left;
    for (const FindingCount &count : counts)
        left.emplace(count.key, count.hits >= 0 ? count.hits : int(RowFinding::HitsUnknown));
    countTakenRows(left);
    if (left.empty())
        return;
    QList<FindingCount> listed;
    listed.reserve(qsizetype(left.size()));
    for (const auto &[key, hits] : left)
        listed.append({key, hits});
    m_model->takeCounts(listed);
}

// The rows taken and not yet in the list take their counts here (and out of `counts`); the rows of
// the front batch before m_takenFromFront are in the list already.
void SearchController::countTakenRows(std::unordered_map<quint64, int> &counts)
{
    qsizetype from = m_takenFromFront;
    for (Taken &batch : m_taken) {
        for (qsizetype i = from; i < batch.findings.size() && !counts.empty(); ++i) {
            RowFinding &finding = batch.findings[i];
            if (!finding.countPending())
                continue;
            const auto it = counts.find(finding.countKey);
            if (it == counts.end())
                continue;
            finding.hits = it->second;
            finding.countKey = 0;
            counts.erase(it);
        }
        from = 0;
    }
}

// The next rows taken, at most kRowsPerStep of them, go into the list.
void SearchController::insertStep()
{
    Taken &batch = m_taken.front();
    const qsizetype count = std::min(kRowsPerStep, batch.rows.size() - m_takenFromFront);
    const std::span<ResultRow> rows(batch.rows.data() + m_takenFromFront, std::size_t(count));
    if (m_sieve) {
        const qsizetype findings = std::clamp<qsizetype>(batch.findings.size() - m_takenFromFront, 0, count);
        m_model->appendRows(rows,
                            std::span<RowFinding>(batch.findings.data() + m_takenFromFront, std::size_t(findings)));
    } else {
        m_model->appendRows(rows);
    }
    m_takenFromFront += count;
    if (m_takenFromFront == batch.rows.size()) {
        m_taken.pop_front();
        m_takenFromFront = 0;
    }
}

void SearchController::insertTakenRows()
{
    if (!m_taken.empty())
        insertStep();
    if (!m_taken.empty())
        m_frame.start(0);
    else if (m_sieving && !m_walking)
        m_frame.start(int(kProgressMillis)); // the reading goes on after the walk: so does its progress
    if (m_sinceProgress.elapsed() >= kProgressMillis) {
        showProgress();
        m_sinceProgress.restart();
    }
}

void SearchController::showProgress()
{
    const QString sieveText = m_sieve ? m_sieve->progressText() : QString();
    if (!sieveText.isEmpty()) {
        m_busyLabel->setText(sieveText);
        m_busyLabel->setToolTip(m_walking ? m_folder : QString());
        return;
    }
    const QString shownFolder = m_busyLabel->fontMetrics().elidedText(m_folder, Qt::ElideMiddle, ScaleDimension(260));
    m_busyLabel->setText(FormatThousands(m_found) + QStringLiteral("  ") + shownFolder);
    m_busyLabel->setToolTip(m_folder);
}

void SearchController::noteStop(const QString &elapsedText)
{
    m_interrupted = true;
    m_stopElapsedText = elapsedText;
}

// Every row the walk handed over goes into the list (or to the sieve) before the window hears of
// the end.
void SearchController::walkDone()
{
    m_stuckWalk.stop();
    m_walking = false;
    emit walkEnded();
    takeBatches();
    if (!m_sieving) {
        finish();
        return;
    }
    m_sieve->walkEnded(); // its end finishes the search
    if (!m_frame.isActive())
        m_frame.start(kFrameMillis); // the progress goes on showing while documents are read
}

void SearchController::sieveDone(bool interrupted)
{
    if (!m_searching || !m_sieving)
        return;
    m_sieving = false;
    if (interrupted && !m_interrupted)
        noteStop(elapsedSecondsText(m_run->stopwatch.nsecsElapsed()));
    if (!m_walking)
        finish();
}

void SearchController::finish()
{
    if (!m_searching)
        return;
    for (const QMetaObject::Connection &connection : std::as_const(m_sieveConnections))
        disconnect(connection);
    m_sieveConnections.clear();
    do
        insertTakenRows();
    while (!m_taken.empty());
    m_frame.stop();
    m_sieve = nullptr;
    const QString elapsed = m_interrupted ? m_stopElapsedText : elapsedSecondsText(m_run->stopwatch.nsecsElapsed());
    m_busyBar->hide();
    m_busyLabel->hide();
    m_searching = false;
    emit finished(m_interrupted, elapsed);
}

bool SearchController::waitForWalkThread(QDeadlineTimer deadline) const
{
    return m_worker && m_worker->wait(deadline);
}

void SearchController::sortByColumn(int column)
{
    if (m_walking)
        return;
    if (m_model->sortRunning()) {
        m_clickedDuringSort = column;
        return;
    }
    // The first click on "Hits" puts the strongest documents first; every other column starts upward.
    const bool descending = column == m_model->sortedColumn() ? !m_model->descending() : column == ColumnHits;
    if (m_model->totalRowCount() < kBackgroundSortRows) // the whole list is sorted, shown or not
        m_model->sortBy(column, descending);
    else
        m_model->sortInBackground(column, descending);
}
