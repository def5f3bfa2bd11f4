#include "gui/common/CoreTexts.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace quorvel {

namespace {

constexpr const char *kVerdictContext = "Verdict";
constexpr const char *kWebToolContext = "WebTools";
constexpr const char *kLinkTypeContext = "LinkType";
constexpr const char *kReasonContext = "Reason";

// The core's link types (AddLink), marked for the translation.
constexpr auto kLinkTypes = std::to_array<const char *>({
    QT_TRANSLATE_NOOP("LinkType", "Internal"),
    QT_TRANSLATE_NOOP("LinkType", "External"),
});

// The reasons the core gives (the check, the page fetch, the crawl, a local page, the files it
// writes), marked for the translation. %1 and %2 stand for what the core puts there: a number, an
// address, a file name, or the words of the system or of another library. A more particular text
// comes before a more general one that would match it too.
constexpr auto kReasons = std::to_array<const char *>({
    QT_TRANSLATE_NOOP("Reason", "Could not resolve host"),
    QT_TRANSLATE_NOOP("Reason", "Connection refused"),
    QT_TRANSLATE_NOOP("Reason", "Could not connect: %1"),
    QT_TRANSLATE_NOOP("Reason", "TLS handshake failed: %1"),
    QT_TRANSLATE_NOOP("Reason", "Connection closed before an answer"),
    QT_TRANSLATE_NOOP("Reason", "Connection timed out after %1 ms"),
    QT_TRANSLATE_NOOP("Reason", "No data received for %1 ms"),
    QT_TRANSLATE_NOOP("Reason", "The answer took longer than %1 ms"),
    QT_TRANSLATE_NOOP("Reason", "Redirect loop"),
    QT_TRANSLATE_NOOP("Reason", "Too many redirects"),
    QT_TRANSLATE_NOOP("Reason", "Redirect to an unsupported scheme"),
    QT_TRANSLATE_NOOP("Reason", "Redirect to an invalid address"),
    QT_TRANSLATE_NOOP("Reason", "No element with id or name \"%1\" in the page"),
    QT_TRANSLATE_NOOP("Reason", "Disallowed by robots.txt"),
    QT_TRANSLATE_NOOP("Reason", "robots.txt could not be read: %1"),
    QT_TRANSLATE_NOOP("Reason", "Not an HTML page"),
    QT_TRANSLATE_NOOP("Reason", "Operation cancelled"),
    QT_TRANSLATE_NOOP("Reason", "Transfer failed"),
    QT_TRANSLATE_NOOP("Reason", "A response header line is too long (or memory ran out)"),
    QT_TRANSLATE_NOOP("Reason", "The compressed response body is cut short"),
    QT_TRANSLATE_NOOP("Reason", "The response body is larger than %1 bytes"),
    QT_TRANSLATE_NOOP("Reason", "Too many content encodings: %1"),
    QT_TRANSLATE_NOOP("Reason", "Unrecognized content encoding type: %1"),
    QT_TRANSLATE_NOOP("Reason", "Error while processing content unencoding: %1"),
    QT_TRANSLATE_NOOP("Reason", "No final answer (only an interim 1xx response)"),
    QT_TRANSLATE_NOOP("Reason", "No final answer (only an interim 1xx response): %1"),
    QT_TRANSLATE_NOOP("Reason", "The server sent no HTTP answer"),
    QT_TRANSLATE_NOOP("Reason", "Unknown Protocol"),
    QT_TRANSLATE_NOOP("Reason", "The page is larger than %1 bytes"),
    QT_TRANSLATE_NOOP("Reason", "The page did not arrive within the run's bound of %1 ms"),
    QT_TRANSLATE_NOOP("Reason", "The analysis was stopped."),
    QT_TRANSLATE_NOOP("Reason", "Cannot open file \"%1\". Not a regular file"),
    QT_TRANSLATE_NOOP("Reason", "Cannot open file \"%1\". %2"),
    QT_TRANSLATE_NOOP("Reason", "Cannot read file \"%1\". %2"),
    QT_TRANSLATE_NOOP("Reason", "Cannot create file \"%1\". Not a regular file"),
    QT_TRANSLATE_NOOP("Reason", "Cannot create file \"%1\". %2"),
    QT_TRANSLATE_NOOP("Reason", "\"%1\" is not valid UTF-8"),
    QT_TRANSLATE_NOOP("Reason", "\"%1\" is a folder, not a file"),
    QT_TRANSLATE_NOOP("Reason", "\"%1\" is larger than %2 MiB"),
    QT_TRANSLATE_NOOP("Reason", "The page is larger than %1 MiB; only its first %2 characters were analysed."),
    QT_TRANSLATE_NOOP(
        "Reason", "The page nests its elements more than %1 levels deep; only its first %2 characters were analysed."),
    QT_TRANSLATE_NOOP(
        "Reason", "The page's markup is too tangled to analyse in full; only its first %1 characters were analysed."),
});

// One reason as a pattern: its fixed words must match exactly, each %n takes what stands there.
struct ReasonPattern
{
    const char *source;
    QString prefix;           // the fixed words before the first %n, which a match starts with
    QRegularExpression match; // empty for a reason without %n: compared as it is
};

const std::vector<ReasonPattern> &reasonPatterns()
{
    static const std::vector<ReasonPattern> patterns = [] {
        static const QRegularExpression placeholder(u"%[12]"_s);
        std::vector<ReasonPattern> built;
        built.reserve(kReasons.size());
        for (const char *source : kReasons) {
            const QString text = QString::fromUtf8(source);
            if (!text.contains(placeholder)) {
                built.push_back({source, text, QRegularExpression()});
                continue;
            }
            // Each %n takes the shortest text that lets the rest match, the last one the rest.
            QString expression;
            qsizetype from = 0;
            for (QRegularExpressionMatchIterator it = placeholder.globalMatch(text); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                expression += QRegularExpression::escape(text.mid(from, m.capturedStart() - from));
                expression += it.hasNext() ? u"(.+?)"_s : u"(.+)"_s;
                from = m.capturedEnd();
            }
            expression += QRegularExpression::escape(text.mid(from));
            built.push_back({source, text.first(text.indexOf(placeholder)),
                             QRegularExpression(QRegularExpression::anchoredPattern(expression),
                                                QRegularExpression::DotMatchesEverythingOption)});
        }
        return built;
    }();
    return patterns;
}

// The core's verdict words (verdictName), marked for the translation.
constexpr auto kVerdictWords = std::to_array<std::pair<Verdict, const char *>>({
    {Verdict::Ok, QT_TRANSLATE_NOOP("Verdict", "ok")},
    {Verdict::Redirected, QT_TRANSLATE_NOOP("Verdict", "redirected")},
    {Verdict::Broken, QT_TRANSLATE_NOOP("Verdict", "broken")},
    {Verdict::Blocked, QT_TRANSLATE_NOOP("Verdict", "blocked")},
    {Verdict::RateLimited, QT_TRANSLATE_NOOP("Verdict", "rate-limited")},
    {Verdict::Timeout, QT_TRANSLATE_NOOP("Verdict", "timeout")},
    {Verdict::Unreachable, QT_TRANSLATE_NOOP("Verdict", "unreachable")},
    {Verdict::FragmentMissing, QT_TRANSLATE_NOOP("Verdict", "fragment-missing")},
    {Verdict::Skipped, QT_TRANSLATE_NOOP("Verdict", "skipped")},
});

// The web tool captions that describe rather than name a service (webToolCaption and friends).
constexpr auto kWebToolCaptions = std::to_array<const char *>({
    QT_TRANSLATE_NOOP("WebTools", "Check Index"),
    QT_TRANSLATE_NOOP("WebTools", "All"),
    QT_TRANSLATE_NOOP("WebTools", "Domain IP List"),
    QT_TRANSLATE_NOOP("WebTools", "Check HTML with W3C Validator"),
});

// The text translated in its context when it is one of the marked ones, else as it is.
template <std::size_t N>
QString translatedIfMarked(const char *context, const std::array<const char *, N> &marked, const QString &text)
{
    const QByteArray key = text.toUtf8();
    for (const char *source : marked) {
        if (key == source) {
            return QCoreApplication::translate(context, source);
        }
    }
    return text;
}

} // namespace

QString shownVerdict(Verdict verdict)
{
    for (const auto &[value, word] : kVerdictWords) {
        if (value == verdict) {
            return QCoreApplication::translate(kVerdictContext, word);
        }
    }
    return {};
}

QString shownCheckSummaryOf(const std::function<qint64(Verdict)> &count, SummaryParts parts)
{
    qint64 checked = 0;
    QStringList named;
    for (const Verdict verdict : checkSummaryOrder()) {
        const qint64 n = count(verdict);
        checked += n;
        if (parts == SummaryParts::Every || n > 0) {
            named << u"%1 %2"_s.arg(n).arg(shownVerdict(verdict));
        }
    }
    //: %1 is the number of checked links, %2 the list of "count word" parts.
    return QCoreApplication::translate("CheckSummary", "Checked %1 links: %2").arg(checked).arg(named.join(u", "_s));
}

QString shownCheckSummary(const LinkRows &rows, SummaryParts parts)
{
    return shownCheckSummaryOf(verdictCounter(rows), parts);
}

QString shownLinkType(const QString &type)
{
    return translatedIfMarked(kLinkTypeContext, kLinkTypes, type);
}

QString shownReason(const QString &reason)
{
    if (reason.isEmpty()) {
        return reason;
    }
    for (const ReasonPattern &pattern : reasonPatterns()) {
        // Most reasons are told apart by their first words, without running a pattern.
        if (!reason.startsWith(pattern.prefix)) {
            continue;
        }
        if (pattern.match.pattern().isEmpty()) {
            if (reason == QLatin1StringView(pattern.source)) {
                return QCoreApplication::translate(kReasonContext, pattern.source);
            }
            continue;
        }
        const QRegularExpressionMatch m = pattern.match.match(reason);
        if (!m.hasMatch()) {
            continue;
        }
        const QString shown = QCoreApplication::translate(kReasonContext, pattern.source);
        return m.lastCapturedIndex() >= 2 ? shown.arg(m.captured(1), m.captured(2)) : shown.arg(m.captured(1));
    }
    return reason;
}

QString shownWebToolCaption(const QString &caption)
{
    return translatedIfMarked(kWebToolContext, kWebToolCaptions, caption);
}

} // namespace quorvel
