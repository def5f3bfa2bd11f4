/*
 * Runs one crawl on the thread that calls run() and turns runCrawl's sink callbacks into batched
 * signals. run() wraps an optional sink, made on that same thread, in a BatchingSink. The
 * BatchingSink forwards begin, pageDone and end to that sink and keeps each finished page and its
 * rows. Each progress tick first emits the kept batch as pagesFinished, then emits the progress.
 * After runCrawl returns, the rest is flushed, the sink is destroyed and finished is emitted.
 * Stopping uses an atomic flag set by requestStop, which is polled together with the thread's
 * interruption request.
 */
#include "core/crawl/CrawlRunner.h"

#include "core/common/ThreadHandOff.h"

#include <QElapsedTimer>
#include <QThread>

using namespace Qt::StringLiterals;

namespace quorvel {

namespace {

// Collects finished pages between two batches and passes everything on to an optional sink.
class BatchingSink final : public CrawlSink
{
public:
    explicit BatchingSink(CrawlSink *also)
        : m_also(also)
    {}

    void begin(const CrawlHeader &header) override
    {
        if (m_also) {
            m_also->begin(header);
        }
    }

    // The page is forwarded first, so the own sink records it before it is batched; pages and rows
    // keep growing until run's flush empties them.
    void pageDone(const CrawlPage &page, const QList<CrawlRow> &pageRows) override
    {
        if (m_also) {
            m_also->pageDone(page, pageRows);
        }
        pages.append(page);
        rows.append(pageRows);
    }

    void end(const CrawlEnd &end) override
    {
        if (m_also) {
            m_also->end(end);
        }
    }

    QList<CrawlPage> pages;
    QList<CrawlRow> rows;

private:
    CrawlSink *m_also;
};

} // namespace

TCrawler::TCrawler(QString start, CrawlOptions options, SinkFactory makeSink, int batchIntervalMs)
    : m_start(std::move(start))
    , m_options(std::move(options))
    , m_makeSink(std::move(makeSink))
    , m_batchIntervalMs(batchIntervalMs)
{
    qRegisterMetaType<quorvel::CrawlProgress>();
    qRegisterMetaType<quorvel::CrawlEnd>();
}

TCrawler::~TCrawler() = default;

// The handle is built with run() as its thread body and a stop callback that calls requestStop, so
// dropping the handle can end a crawl that is still running.
OwnedWorker<TCrawler> TCrawler::create(QString start, CrawlOptions options, SinkFactory makeSink, int batchIntervalMs)
{
    return {std::unique_ptr<TCrawler>(
                new TCrawler(std::move(start), std::move(options), std::move(makeSink), batchIntervalMs)),
            u"TCrawler"_s, &TCrawler::run, [](TCrawler *crawler) {
                crawler->requestStop();
            }};
}

void TCrawler::requestStop()
{
    m_stop = true;
}

void TCrawler::run()
{
    std::unique_ptr<CrawlSink> own = m_makeSink ? m_makeSink() : nullptr;
    BatchingSink batch(own.get());
    // An empty batch emits nothing; the lists are cleared after the signal, so each page is sent
    // exactly once.
    const auto flush = [this, &batch] {
        if (!batch.pages.isEmpty()) {
            handOffRelease(this);
            Q_EMIT pagesFinished(batch.pages, batch.rows);
            batch.pages.clear();
            batch.rows.clear();
        }
    };
    QThread *thread = QThread::currentThread();
    CrawlHooks hooks;
    hooks.shouldStop = [this, thread] {
        // Either source ends the crawl: the atomic flag from requestStop on any thread, or an
        // interruption requested on this worker thread.
        return m_stop.load() || thread->isInterruptionRequested();
    };
    hooks.progressIntervalMs = m_batchIntervalMs;
    // Flushing before emitting progress means that, on the receiving side, the pages always arrive
    // before the progress that counts them.
    hooks.progress = [this, &flush](const CrawlProgress &now) {
        flush();
        handOffRelease(this);
        Q_EMIT progress(now);
    };
    const CrawlEnd end = runCrawl(m_start, m_options, batch, hooks);
    flush();
    // The sink goes here, on its own thread, before the owner hears of the end: closing a store
    // may take a while (its last commit, a checkpoint), and the owner drops this thread then.
    own.reset();
    handOffRelease(this);
    Q_EMIT finished(end);
}

} // namespace quorvel
