/*
 * Analyses one page: reads a local file or fetches a web page, then parses the source once unless
 * a stop has come. It then fills the Contents text, puts any partial-parse note in front of it,
 * counts the text fields and lists the images. The stop flag is checked between steps and also
 * handed to each fetch so it ends early. Errors stay out of the text fields, so they are never
 * counted.
 */
#include "core/analyze/RunAnalysis.h"

#include "core/collect/LocalPage.h"
#include "core/collect/PageFetcher.h"
#include "core/common/Logging.h"

#include <QElapsedTimer>

using namespace Qt::StringLiterals;

namespace quorvel {

namespace {

// The Contents text: a local page's own rendering, or the text service's rendering of a web page
// (asked even when stopped: the fetch ends at once and its message is the error).
void fillContents(AnalysisResult &result, bool local, const QString &renderedText, bool stopped,
                  const QString &contentsHost, const FetchOptions &fetch)
{
    if (local) {
        // A read error takes priority over a stop, so a local page that failed shows why it
        // failed.
        if (!result.pageError.isEmpty()) {
            result.contentsError = result.pageError;
        } else if (stopped) {
            result.contentsError = QString::fromUtf16(kAnalysisStoppedMessage);
        } else {
            result.contents = renderedText;
        }
        return;
    }
    const FetchedPage contents = FetchPage(contentsServiceAddress(contentsHost, result.url), fetch);
    result.contents = memoText(contents.text);
    // Any returned text wins, and the fetch's error is kept only when the service gave nothing
    // back.
    if (result.contents.isEmpty()) {
        result.contentsError = contents.error;
    }
}

} // namespace

AnalysisResult runAnalysis(const QString &address, const AnalysisOptions &options)
{
    QElapsedTimer timer;
    timer.start();
    qCDebug(lcAnalyze).noquote() << "analysis of" << address;
    AnalysisResult result;
    result.url = address;
    auto stopped = [&options] {
        return options.stop && options.stop->load();
    };

    FetchOptions fetch;
    fetch.userAgent = options.userAgent;
    fetch.cancel = options.stop;

    const bool local = isLocalAddress(address);
    if (local) {
        const PageText page = readLocalPage(address);
        result.source = page.text;
        result.pageError = page.error;
    } else {
        const FetchedPage page = FetchPage(address, fetch);
        result.source = page.text;
        result.pageError = page.error;
    }

    QString note;
    QString renderedText;
    // After a stop the title, headings and rendered text stay empty.
    if (!stopped()) {
        const PageAnalysis analysis = analyzeHtml(result.source);
        result.title = analysis.title;
        result.description = memoText(analysis.description);
        result.h1 = analysis.h1;
        result.h2 = analysis.h2;
        result.h3 = analysis.h3;
        renderedText = analysis.text;
        note = analysis.note;
    }

    // stopped() is read again here, so a stop that comes during parsing still gives a local page
    // the stopped message.
    fillContents(result, local, renderedText, stopped(), options.contentsHost, fetch);
    if (!note.isEmpty()) {
        // Note "N" and contents "T" give "N\r\n\r\nT". The note is added before counting, so it is
        // counted too.
        result.contents = result.contents.isEmpty() ? note : note + u"\r\n\r\n"_s + result.contents;
        result.note = note;
    }

    result.counts =
        countsFor(result.url, result.title, result.description, result.h1, result.h2, result.h3, result.contents);
    // The images are skipped when a stop came during the contents fetch.
    if (!stopped()) {
        result.images = ImagesListele(result.source);
    }
    qCDebug(lcAnalyze).nospace().noquote()
        << "analysis of " << address << " ended in " << timer.elapsed() << " ms: " << result.source.size()
        << " characters, " << result.images.size() << " images"
        << (result.pageError.isEmpty() ? QString() : u", page error: "_s + result.pageError)
        << (result.contentsError.isEmpty() ? QString() : u", contents error: "_s + result.contentsError);
    return result;
}

} // namespace quorvel
