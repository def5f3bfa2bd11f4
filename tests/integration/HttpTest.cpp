/*
 * Runs the HTTP client of core/common/Http.h against loopback servers and checks what it reports:
 * status lines, bodies, decoded content codings, body limits, the headers it sends, its logging,
 * URL encoding and each kind of failure. Most tests build a table of cases and run each row under
 * SCOPED_TRACE, so a failure names its row. HttpTest starts a plain and a TLS LoopbackServer with
 * the same routes from addRoutes. Their handlers count what they receive in a SiteCounters that
 * the test thread reads afterwards. Tests that need malformed, stalled or closed answers script
 * one connection's bytes with a RawServer, and the HttpSession tests drive connection reuse,
 * wake-ups, polling and cancellation on one session.
 */
#include "core/common/Http.h"

#include "support/Fixtures.h"
#include "support/LoopbackServer.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <zlib.h>

using namespace Qt::StringLiterals;

namespace quorvel::test {
namespace {

// 88,000 bytes (2000 lines of 44 characters); the decoding and limit checks compare body sizes
// against this.
const QByteArray kLongText = QByteArray("All the links of one page, line after line.\n").repeated(2000);

// A zlib stream ("deflate" as servers send it); qCompress puts a 4-byte length in front.
QByteArray zlibStream(const QByteArray &data)
{
    return qCompress(data, 9).sliced(4);
}

// The bare deflate data inside a zlib stream, which some servers send as "deflate" too.
QByteArray rawDeflate(const QByteArray &data)
{
    // A zlib stream is a 2-byte header, then the deflate data, then a 4-byte Adler-32 checksum, so
    // starting at 2 and dropping 6 bytes in all leaves the bare data: a 100-byte stream keeps
    // bytes 2 to 95.
    const QByteArray z = zlibStream(data);
    return z.sliced(2, z.size() - 6);
}

// The gzip container around bare deflate data. The trailer's checksum is left zero: the data is
// cut off by the body limit long before a decoder would read it.
QByteArray gzipWithoutChecksum(const QByteArray &data)
{
    // The header bytes go in front, then the deflate data, then eight zero bytes where the CRC-32
    // and the length belong; a decoder that reads to the end fails the check, which
    // /gzip-bad-checksum relies on.
    return QByteArray::fromHex("1f8b0800000000000003") + rawDeflate(data) + QByteArray(8, '\0');
}

// One whole gzip member, checksum and length included, as gzip writes it.
QByteArray gzipMember(const QByteArray &data)
{
    // gzip stores its trailer fields least significant byte first: for v = 0x01020304 the lambda
    // writes 04 03 02 01.
    const auto le32 = [](quint32 v) {
        QByteArray out(4, '\0');
        for (int i = 0; i < 4; ++i) {
            out[i] = char((v >> (8 * i)) & 0xff);
        }
        return out;
    };
    // The CRC-32 of the uncompressed data, followed by its size, completes a member that a decoder
    // accepts whole; two such members placed one after the other form a multi-member gzip body.
    const auto crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
    return QByteArray::fromHex("1f8b0800000000000003") + rawDeflate(data) + le32(crc) + le32(quint32(data.size()));
}

// A raw answer: 200, the given header lines, the body with its length.
RawServer::Handler rawAnswer(const QList<QByteArray> &headerLines, const QByteArray &body)
{
    // The body and header lines are copied into the handler, which is called later, when a
    // connection arrives, long after this function has returned.
    return [headerLines, body](RawServer::Connection &c) {
        // Reading the request head first consumes what the client sent, so the answer follows a
        // complete request.
        c.readRequestHead();
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
        for (const QByteArray &line : headerLines) {
            head += line + "\r\n";
        }
        // Content-Length is always the byte size of the body as given, so a compressed body is
        // complete at the transport level and any error the client reports comes from decoding.
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
        head += body;
        c.send(head);
    };
}

// Shared by a server's handlers and by the test thread, which reads the counts after the requests;
// the counters are atomic and the port set is guarded by the mutex.
struct SiteCounters
{
    std::atomic<int> target{0};
    std::atomic<int> refusedHead{0};
    std::atomic<int> refusedGet{0};
    std::mutex mutex;
    std::set<int> okClientPorts; // one per connection that asked for /ok
};

// The HTTP answers every test here needs, on a plain or a TLS server.
void addRoutes(httplib::Server &server, SiteCounters &counters)
{
    // Handlers capture the counters by reference, so the counters must stay alive while the server
    // can still call them; HttpTest declares them before the servers, so they are destroyed after
    // them.
    server.Get("/ok", [&counters](const httplib::Request &req, httplib::Response &res) {
        {
            // The lock keeps handlers of concurrent connections from inserting at the same time
            // and orders the inserts before the test's read.
            const std::lock_guard lock(counters.mutex);
            counters.okClientPorts.insert(req.remote_port);
        }
        res.set_content("hello", "text/plain");
    });
    server.Get("/missing", [](const httplib::Request &, httplib::Response &res) {
        res.status = 404;
        res.set_content("gone", "text/plain");
    });
    server.Get("/error", [](const httplib::Request &, httplib::Response &res) {
        res.status = 500;
        res.set_content("broken", "text/plain");
    });
    server.Get("/empty", [](const httplib::Request &, httplib::Response &res) { res.status = 204; });
    server.Get("/moved", [](const httplib::Request &, httplib::Response &res) {
        // The redirect carries a body too, so a client that does not follow it still sees "moved";
        // following it would show up as a count on /target.
        res.set_redirect("/target", 301);
        res.set_content("moved", "text/plain");
    });
    server.Get("/target", [&counters](const httplib::Request &, httplib::Response &res) {
        ++counters.target;
        res.set_content("target", "text/plain");
    });
    // Registered with Get, yet it answers HEAD too: the handler tells the two apart by req.method,
    // and the two counters show whether a refused HEAD was retried as GET.
    server.Get("/head-refused", [&counters](const httplib::Request &req, httplib::Response &res) {
        if (req.method == "HEAD") {
            ++counters.refusedHead;
            res.status = 405;
        } else {
            ++counters.refusedGet;
            res.set_content("only GET", "text/plain");
        }
    });
    // text/plain: the server gzips it for a client that accepts gzip.
    server.Get("/gzip", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(kLongText.toStdString(), "text/plain");
    });
    server.Get("/deflate", [](const httplib::Request &, httplib::Response &res) {
        res.set_header("Content-Encoding", "deflate");
        // The already compressed bytes are the content, labelled deflate by hand.
        res.set_content(zlibStream(kLongText).toStdString(), "application/octet-stream");
    });
    server.Get("/raw-deflate", [](const httplib::Request &, httplib::Response &res) {
        res.set_header("Content-Encoding", "deflate");
        res.set_content(rawDeflate(kLongText).toStdString(), "application/octet-stream");
    });
    // Compressed streams that stop half-way, inside responses whose Content-Length fits them.
    server.Get("/gzip-cut", [](const httplib::Request &, httplib::Response &res) {
        const QByteArray whole = gzipWithoutChecksum(kLongText);
        res.set_header("Content-Encoding", "gzip");
        // Half of the stream, rounded down: a 400-byte stream sends its first 200 bytes, so the
        // decoder runs out of input mid-stream.
        res.set_content(whole.first(whole.size() / 2).toStdString(), "application/octet-stream");
    });
    server.Get("/deflate-cut", [](const httplib::Request &, httplib::Response &res) {
        const QByteArray whole = zlibStream(kLongText);
        res.set_header("Content-Encoding", "deflate");
        res.set_content(whole.first(whole.size() / 2).toStdString(), "application/octet-stream");
    });
    server.Get("/raw-deflate-cut", [](const httplib::Request &, httplib::Response &res) {
        const QByteArray whole = rawDeflate(kLongText);
        res.set_header("Content-Encoding", "deflate");
        res.set_content(whole.first(whole.size() / 2).toStdString(), "application/octet-stream");
    });
    server.Get("/gzip-bad-checksum", [](const httplib::Request &, httplib::Response &res) {
        res.set_header("Content-Encoding", "gzip");
        res.set_content(gzipWithoutChecksum(kLongText).toStdString(), "application/octet-stream");
    });
    server.Get("/bomb", [](const httplib::Request &, httplib::Response &res) {
        // 8 << 20 is 8,388,608 identical zero bytes, which compress to a small body; being static,
        // it is built on the first request and reused for every later one.
        static const QByteArray bomb = gzipWithoutChecksum(QByteArray(8 << 20, '\0'));
        res.set_header("Content-Encoding", "gzip");
        res.set_content(bomb.toStdString(), "application/octet-stream");
    });
    server.Get("/plain-2000", [](const httplib::Request &, httplib::Response &res) {
        // Exactly 2000 bytes, for the limit rows one byte on either side of it.
        res.set_content(std::string(2000, 'x'), "application/octet-stream");
    });
    server.Get("/echo-headers", [](const httplib::Request &req, httplib::Response &res) {
        const std::string agent = req.has_header("User-Agent") ? req.get_header_value("User-Agent") : "<none>";
        res.set_content(agent + "|" + req.get_header_value("Accept-Encoding"), "application/octet-stream");
    });
    // What a request carried: its method, its agent, how many agent and coding lines, its X-Extra.
    server.Get("/echo-request", [](const httplib::Request &req, httplib::Response &res) {
        const std::string agent = req.has_header("User-Agent") ? req.get_header_value("User-Agent") : "<none>";
        // The header counts expose a line sent twice; an absent X-Extra leaves the last field
        // empty.
        const std::string echoed =
            req.method + "|" + agent + "|" + std::to_string(req.get_header_value_count("User-Agent")) + "|" +
            std::to_string(req.get_header_value_count("Accept-Encoding")) + "|" + req.get_header_value("X-Extra");
        res.set_header("X-Echo", echoed); // a HEAD answer has no body
        res.set_content(echoed, "text/plain");
    });
    server.Get(R"(/echo-target/.*)", [](const httplib::Request &req, httplib::Response &res) {
        // req.target is the path and query as the request line carried them, so the test sees the
        // encoding the client applied.
        res.set_content(req.target, "application/octet-stream");
    });
    server.Post("/post", [](const httplib::Request &req, httplib::Response &res) {
        // Content type, X-Extra and body are joined by "|", so one comparison checks all three.
        res.set_content(req.get_header_value("Content-Type") + "|" + req.get_header_value("X-Extra") + "|" + req.body,
                        "application/octet-stream");
    });
}

// Both servers get the same routes but separate counters, so a test can check what reached the
// plain and the TLS server each on its own.
class HttpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (LoopbackServer *server : {&m_http, &m_https}) {
            addRoutes(server->server(), server == &m_http ? m_httpCounters : m_httpsCounters);
            // A fatal failure here leaves SetUp at the first server that fails to start, and gtest
            // then skips the test body.
            ASSERT_TRUE(server->start());
        }
    }

    // Declared before the servers: members are destroyed in reverse order, so the counters are
    // still alive while the servers are destroyed.
    SiteCounters m_httpCounters;
    SiteCounters m_httpsCounters;
    LoopbackServer m_http{LoopbackServer::Scheme::Http};
    LoopbackServer m_https{LoopbackServer::Scheme::Https};
};

// Five-second connect and idle bounds keep a test that goes wrong from hanging; tests that need
// other bounds overwrite the fields of the copy they get.
HttpRequest requestFor(const QString &url, HttpMethod method = HttpMethod::Get)
{
    HttpRequest request;
    request.url = url;
    request.method = method;
    request.connectTimeoutMs = 5000;
    request.idleTimeoutMs = 5000;
    return request;
}

TEST_F(HttpTest, StatusesAreCompletedTransfersWithTheStatusLineAsReceived)
{
    struct Case
    {
        const char *name;
        const char *path;
        HttpMethod method;
        int code;
        QByteArray statusLine;
        QByteArray body;
        QByteArray location;
    };

    // Each row runs on both servers. The 301 row checks the location field and the header, which
    // is looked up here in lower case while the server writes "Location", so header() must ignore
    // case.
    const std::vector<Case> cases = {
        {"200 with its body", "/ok", HttpMethod::Get, 200, "HTTP/1.1 200 OK", "hello", ""},
        {"404 keeps its body", "/missing", HttpMethod::Get, 404, "HTTP/1.1 404 Not Found", "gone", ""},
        {"500", "/error", HttpMethod::Get, 500, "HTTP/1.1 500 Internal Server Error", "broken", ""},
        {"204 has no body", "/empty", HttpMethod::Get, 204, "HTTP/1.1 204 No Content", "", ""},
        {"301 is not followed", "/moved", HttpMethod::Get, 301, "HTTP/1.1 301 Moved Permanently", "moved", "/target"},
        {"HEAD gets no body", "/ok", HttpMethod::Head, 200, "HTTP/1.1 200 OK", "", ""},
        {"HEAD refused with 405", "/head-refused", HttpMethod::Head, 405, "HTTP/1.1 405 Method Not Allowed", "", ""},
    };
    for (LoopbackServer *server : {&m_http, &m_https}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (server == &m_https ? " (https)" : " (http)"));
            const HttpResult r = performRequest(requestFor(server->url(QString::fromLatin1(c.path)), c.method));
            EXPECT_EQ(r.error, QString());
            EXPECT_EQ(r.statusCode, c.code);
            EXPECT_EQ(r.statusLine, c.statusLine);
            EXPECT_EQ(r.body, c.body);
            EXPECT_EQ(r.location, c.location);
            EXPECT_EQ(r.header("location"), c.location);
        }
    }
    // One HEAD row per server hits /head-refused, hence exactly one refused HEAD each; a GET there
    // or a hit on /target would mean the client retried or followed on its own.
    for (const SiteCounters *counters : {&m_httpCounters, &m_httpsCounters}) {
        EXPECT_EQ(counters->target.load(), 0) << "a redirect was followed";
        EXPECT_EQ(counters->refusedHead.load(), 1);
        EXPECT_EQ(counters->refusedGet.load(), 0) << "HEAD fell back to GET";
    }
}

TEST_F(HttpTest, CompressedBodiesAreDecoded)
{
    struct Case
    {
        const char *name;
        const char *path;
        QByteArray contentEncoding;
    };

    // Each row names the Content-Encoding the result must still report after decoding, so header()
    // gives the header as received.
    const std::vector<Case> cases = {
        {"gzip", "/gzip", "gzip"},
        {"deflate in a zlib stream", "/deflate", "deflate"},
        {"bare deflate", "/raw-deflate", "deflate"},
    };
    for (LoopbackServer *server : {&m_http, &m_https}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (server == &m_https ? " (https)" : " (http)"));
            const HttpResult r = performRequest(requestFor(server->url(QString::fromLatin1(c.path))));
            EXPECT_EQ(r.error, QString());
            EXPECT_EQ(r.header("Content-Encoding"), c.contentEncoding);
            // The size check gives a readable difference on failure; comparing with == inside
            // EXPECT_TRUE keeps gtest from printing both 88,000-byte bodies.
            EXPECT_EQ(r.body.size(), kLongText.size());
            EXPECT_TRUE(r.body == kLongText);
        }
    }
}

// A compressed stream that stops early is a broken body even when the response around it is
// complete: the page must not be scanned cut short.
TEST_F(HttpTest, CompressedBodiesCutShortAreNoBodies)
{
    struct Case
    {
        const char *name;
        const char *path;
        QString error;
    };

    const QString cutShort = u"The compressed response body is cut short"_s;
    // The three cut streams share one message from the client; the bad-checksum stream is
    // complete, so its error is the decoder's own text.
    const std::vector<Case> cases = {
        {"gzip cut in half", "/gzip-cut", cutShort},
        {"zlib stream cut in half", "/deflate-cut", cutShort},
        {"bare deflate cut in half", "/raw-deflate-cut", cutShort},
        {"gzip whose checksum is wrong", "/gzip-bad-checksum",
         u"Error while processing content unencoding: incorrect data check"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HttpResult r = performRequest(requestFor(m_http.url(QString::fromLatin1(c.path))));
        EXPECT_EQ(r.error, c.error);
        // The status from the head is kept, but the body is empty: a result holds no part of a
        // body that failed to decode.
        EXPECT_EQ(r.statusCode, 200);
        EXPECT_TRUE(r.body.isEmpty()) << r.body.size() << " bytes of a broken body were kept";
    }
}

// Every Content-Encoding line counts: a stack of codings is undone in the reverse order of its
// application, the same whether it comes on one line or several; a gzip body of several members
// is decoded whole.
TEST(HttpCodings, StackedCodingsAndGzipMembers)
{
    // Two distinct texts show that a multi-member body comes out as both, in order.
    const QByteArray first = QByteArray("The first member's links.\n").repeated(500);
    const QByteArray second = QByteArray("The second member's links.\n").repeated(500);
    const QByteArray twice = gzipMember(gzipMember(kLongText));
    // 16 << 20 zero bytes gzipped twice: small on the wire, 16 MiB once fully decoded, which the 1
    // MiB limit of the last row must stop.
    const QByteArray bomb = gzipMember(gzipMember(QByteArray(16 << 20, '\0')));
    const QString cutShort = u"The compressed response body is cut short"_s;
    const QString over1M = u"The response body is larger than 1048576 bytes"_s;

    struct Case
    {
        const char *name;
        QList<QByteArray> headerLines;
        QByteArray body;
        QString error;
        QByteArray decoded;
        // -1 is what the rows that set no limit pass to bodyLimit.
        qint64 limit = -1;
    };

    // Codings are undone last first: in "deflate then gzip" the body is gzip around a zlib stream
    // and yields kLongText only if gzip is removed first. Lines are merged whatever the case of
    // their name or the headers between them, and identity entries are dropped.
    const std::vector<Case> cases = {
        {"gzip, gzip on one line", {"Content-Encoding: gzip, gzip"}, twice, QString(), kLongText},
        {"gzip on two lines", {"Content-Encoding: gzip", "Content-Encoding: gzip"}, twice, QString(), kLongText},
        {"two lines apart",
         {"Content-Encoding: gzip", "X-Other: 1", "content-encoding: GZIP"},
         twice,
         QString(),
         kLongText},
        {"deflate then gzip",
         {"Content-Encoding: deflate", "Content-Encoding: gzip"},
         gzipMember(zlibStream(kLongText)),
         QString(),
         kLongText},
        {"identity between",
         {"Content-Encoding: identity, gzip", "Content-Encoding: identity"},
         gzipMember(kLongText),
         QString(),
         kLongText},
        {"two gzip members",
         {"Content-Encoding: gzip"},
         gzipMember(first) + gzipMember(second),
         QString(),
         first + second},
        {"trailing zeros after the member",
         {"Content-Encoding: gzip"},
         gzipMember(first) + QByteArray(16, '\0'),
         QString(),
         first},
        {"the second member cut short",
         {"Content-Encoding: gzip"},
         gzipMember(first) + gzipMember(second).first(40),
         cutShort,
         {}},
        {"the inner stream of a stack cut short",
         {"Content-Encoding: gzip", "Content-Encoding: gzip"},
         gzipMember(gzipMember(kLongText).first(100)),
         cutShort,
         {}},
        {"an unknown coding on one line",
         {"Content-Encoding: gzip, br"},
         gzipMember(kLongText),
         u"Unrecognized content encoding type: gzip, br"_s,
         {}},
        {"an unknown coding on its own line",
         {"Content-Encoding: gzip", "Content-Encoding: br"},
         gzipMember(kLongText),
         u"Unrecognized content encoding type: gzip, br"_s,
         {}},
        {"too deep a stack",
         {"Content-Encoding: gzip, gzip", "Content-Encoding: gzip, gzip, gzip"},
         twice,
         u"Too many content encodings: gzip, gzip, gzip, gzip, gzip"_s,
         {}},
        {"a stacked bomb still ends at the limit", {"Content-Encoding: gzip, gzip"}, bomb, over1M, {}, 1 << 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh RawServer per row, so each answers only with its own header lines and body.
        RawServer server(rawAnswer(c.headerLines, c.body));
        ASSERT_TRUE(server.start());
        HttpRequest request = requestFor(server.url(u"/x"_s));
        request.bodyLimit = c.limit;
        const HttpResult r = performRequest(request);
        EXPECT_EQ(r.statusCode, 200);
        // Errors list the codings of all lines joined by ", ": "gzip" and "br" on two lines give
        // the same text as "gzip, br" on one, and five gzips over two lines are refused while two
        // pass.
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.body.size(), c.decoded.size());
        EXPECT_TRUE(r.body == c.decoded);
    }
}

TEST_F(HttpTest, BodyLimitEndsTheTransferWithAnError)
{
    struct Case
    {
        const char *name;
        const char *path;
        qint64 limit;
        bool discard;
        QString error;
        qsizetype bodySize;
    };

    const QString over1M = u"The response body is larger than 1048576 bytes"_s;
    // Worked bounds: /plain-2000 with limit 1999 fails and names 1999, with 2000 it keeps all 2000
    // bytes, so a body equal to the limit is allowed. The bomb fails at 1 MiB whether or not its
    // body is kept, so discardBody does not bypass the limit.
    const std::vector<Case> cases = {
        {"a small gzip inflating to 8 MiB", "/bomb", 1 << 20, false, over1M, 0},
        {"the limit holds for a dropped body too", "/bomb", 1 << 20, true, over1M, 0},
        {"a plain body one byte over", "/plain-2000", 1999, false, u"The response body is larger than 1999 bytes"_s, 0},
        {"a body of exactly the limit", "/plain-2000", 2000, false, QString(), 2000},
        {"a dropped body keeps nothing", "/plain-2000", -1, true, QString(), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest request = requestFor(m_http.url(QString::fromLatin1(c.path)));
        request.bodyLimit = c.limit;
        request.discardBody = c.discard;
        const HttpResult r = performRequest(request);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(r.statusCode, 200);
        // On a limit error the size is 0: what arrived before the limit was crossed is not kept.
        EXPECT_EQ(r.body.size(), c.bodySize);
    }
}

TEST_F(HttpTest, RequestHeadersCarryTheAgentAndTheCodings)
{
    struct Case
    {
        const char *name;
        QString agent;
        QByteArray echoed;
    };

    // In the last row CR and LF each become a space, giving two spaces, so the text stays inside
    // the User-Agent line and no X-Injected header is sent. Every row also shows the
    // Accept-Encoding value the client offers.
    const std::vector<Case> cases = {
        {"agent as given", u"Quorvel test agent/2.2"_s, "Quorvel test agent/2.2|deflate, gzip, identity"},
        {"an empty agent sends no header", QString(), "<none>|deflate, gzip, identity"},
        {"line breaks cannot start a header", u"a\r\nX-Injected: 1"_s, "a  X-Injected: 1|deflate, gzip, identity"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest request = requestFor(m_http.url(u"/echo-headers"_s));
        request.userAgent = c.agent;
        const HttpResult r = performRequest(request);
        EXPECT_EQ(r.error, QString());
        EXPECT_EQ(r.body, c.echoed);
    }
}

// A session keeps the handles of ended requests for the next ones: none carries anything of the
// request before it (method, agent, header lines, body).
TEST_F(HttpTest, AKeptHandleCarriesNothingOfTheRequestBefore)
{
    struct Step
    {
        HttpMethod method;
        QString agent;
        QList<QByteArray> extraHeaders;
        QByteArray echoed;
    };

    // The steps alternate what a handle could keep: a GET after HEAD must get its body back, a GET
    // without an agent after one with an agent must send none (count 0), a GET after POST must go
    // out as GET, and an X-Extra must be gone in the next step (empty last field). Counts of 1
    // show that no header is sent twice.
    const std::vector<Step> steps = {
        {HttpMethod::Head, u"agent-a"_s, {}, "HEAD|agent-a|1|1|"},
        {HttpMethod::Get, QString(), {}, "GET|<none>|0|1|"},
        {HttpMethod::Post, u"agent-b"_s, {"X-Extra: posted"}, ""},
        {HttpMethod::Get, u"agent-b"_s, {}, "GET|agent-b|1|1|"},
        {HttpMethod::Get, u"agent-a"_s, {"X-Extra: yes"}, "GET|agent-a|1|1|yes"},
        {HttpMethod::Head, u"agent-b"_s, {}, "HEAD|agent-b|1|1|"},
        {HttpMethod::Get, u"agent-a"_s, {}, "GET|agent-a|1|1|"},
    };
    // One session for all steps, so the handles it keeps are reused from one step to the next.
    HttpSession session;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step &step = steps[i];
        SCOPED_TRACE(i);
        const bool post = step.method == HttpMethod::Post;
        HttpRequest request = requestFor(m_http.url(post ? u"/post"_s : u"/echo-request"_s), step.method);
        request.userAgent = step.agent;
        request.extraHeaders = step.extraHeaders;
        if (post) {
            request.body = "a=b";
            request.contentType = "application/x-www-form-urlencoded";
        }
        const HttpResult r = session.perform(request);
        ASSERT_EQ(r.statusCode, 200) << r.error.toStdString();
        if (post) {
            EXPECT_EQ(r.body, "application/x-www-form-urlencoded|posted|a=b");
        } else {
            // X-Echo is checked for HEAD as well as GET, since a HEAD answer has no body to
            // compare.
            EXPECT_EQ(r.header("X-Echo"), step.echoed);
            EXPECT_EQ(r.body, step.method == HttpMethod::Head ? QByteArray() : step.echoed);
        }
    }
}

TEST_F(HttpTest, PostSendsBodyTypeAndExtraHeaders)
{
    HttpRequest request = requestFor(m_https.url(u"/post"_s), HttpMethod::Post);
    // 300 repeats of the 11-byte "name=value&" make a 3,300-byte body.
    request.body = QByteArray("name=value&").repeated(300); // large enough for curl's Expect round trip
    request.contentType = "application/x-www-form-urlencoded";
    request.extraHeaders = {"X-Extra: yes"};
    const HttpResult r = performRequest(request);
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.statusCode, 200);
    // The echo shows that the type, the extra header and the whole body reached the TLS server.
    EXPECT_EQ(r.body, "application/x-www-form-urlencoded|yes|" + request.body);
}

// Each request is logged at debug level with its method, address, answer and time, and only when
// the rules ask for it.
TEST_F(HttpTest, RequestsAreLoggedOnlyWhenDebugIsOn)
{
    // Static because the handler passed to qInstallMessageHandler is a plain function pointer, so
    // the lambda cannot capture; it is cleared here and per row since it outlives the test.
    static QStringList lines;
    lines.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &message) {
            // Only messages of the quorvel.http category are kept, so other logging during a
            // request is not counted as a line.
            if (QByteArrayView(context.category) == "quorvel.http") {
                lines.append(message);
            }
        });

    struct Case
    {
        const char *name;
        const char *rules;
        HttpMethod method;
        QString path;
        QStringList expected; // texts the one line holds; empty: no line at all
    };

    // The first row sets no rules, the second enables only quorvel.http, the third a wildcard over
    // all quorvel categories. The last row has no path and goes to an address where the connect
    // fails, so its line shows status -1 and the reason.
    const std::vector<Case> cases = {
        {"off by default", "", HttpMethod::Get, u"/missing"_s, {}},
        {"a GET",
         "quorvel.http.debug=true",
         HttpMethod::Get,
         u"/missing"_s,
         {u"GET "_s, u"/missing"_s, u"-> 404"_s, u" ms"_s}},
        {"a HEAD", "quorvel.*.debug=true", HttpMethod::Head, u"/ok"_s, {u"HEAD "_s, u"-> 200"_s}},
        {"a failure says why",
         "quorvel.http.debug=true",
         HttpMethod::Get,
         QString(),
         {u"-> -1"_s, u"Failed to connect"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        // setFilterRules replaces the rules of the row before, so each row runs under its own set.
        QLoggingCategory::setFilterRules(QString::fromLatin1(c.rules));
        const QString url = c.path.isEmpty() ? u"http://127.0.0.1:1/"_s : m_http.url(c.path);
        performRequest(requestFor(url, c.method));
        // QT_LOGGING_RULES in the environment could turn debug output on whatever the rules set
        // here, so the "no line" check runs only when it is empty.
        if (c.expected.isEmpty() && qEnvironmentVariableIsEmpty("QT_LOGGING_RULES")) {
            EXPECT_TRUE(lines.isEmpty()) << lines.join(u'\n').toStdString();
        }
        if (!c.expected.isEmpty()) {
            // Exactly one line per request; the assertion keeps lines[0] from being read when
            // there is none.
            ASSERT_EQ(lines.size(), 1);
            for (const QString &text : c.expected) {
                EXPECT_TRUE(lines[0].contains(text)) << lines[0].toStdString() << " lacks " << text.toStdString();
            }
        }
    }
    // Restores the default rules and the previous handler, so later tests log as before.
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(previous);
}

TEST(RequestUrlBytes, EncodesOnlyWhatCannotBeSent)
{
    struct Case
    {
        const char *name;
        QString address;
        QByteArray expected;
    };

    // Only what cannot go on a request line is escaped: an existing %41 and the fragment stay,
    // spaces become %20, ü becomes its UTF-8 bytes %C3%BC, CR LF become %0D%0A. The host stays raw
    // UTF-8 for the IDN layer, and "mailto:a b" comes back unchanged.
    const std::vector<Case> cases = {
        {"plain address unchanged", u"http://h.com/a/b?q=1&r=%41#top"_s, "http://h.com/a/b?q=1&r=%41#top"},
        {"space in path and query", u"http://h.com/a b?q=c d"_s, "http://h.com/a%20b?q=c%20d"},
        {"non-ASCII path as UTF-8", u"http://h.com/\u00fc"_s, "http://h.com/%C3%BC"},
        {"host left to the IDN layer", u"http://\u00fc.com/x"_s, "http://\xc3\xbc.com/x"},
        {"line breaks cannot split the request", u"http://h.com/a\r\nb"_s, "http://h.com/a%0D%0Ab"},
        {"no scheme: unchanged", u"mailto:a b"_s, "mailto:a b"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(requestUrlBytes(c.address), c.expected);
    }
}

TEST_F(HttpTest, PathIsSentEncoded)
{
    // A space, ü in the path and ç in the query all reach the server as percent-encoded UTF-8 in
    // the request target.
    const HttpResult r = performRequest(requestFor(m_http.url(u"/echo-target/a b/\u00fc?q=\u00e7"_s)));
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.body, "/echo-target/a%20b/%C3%BC?q=%C3%A7");
}

TEST(HttpFailures, AddressesThatCannotBeRequested)
{
    struct Case
    {
        const char *name;
        QString url;
    };

    // Every row fails before any answer: a refused connect, a file or ftp scheme, text that is no
    // URL, and an empty string.
    const std::vector<Case> cases = {
        {"refused port", u"http://127.0.0.1:%1/x"_s.arg(refusedPort())},
        {"local file", u"file:///etc/hostname"_s},
        {"other scheme", u"ftp://127.0.0.1/x"_s},
        {"not an address", u"not an address"_s},
        {"empty", QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HttpResult r = performRequest(requestFor(c.url));
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_EQ(r.statusCode, -1);
        EXPECT_TRUE(r.statusLine.isEmpty());
        EXPECT_TRUE(r.body.isEmpty());
        // elapsedMs is set even when no connection was made.
        EXPECT_GE(r.elapsedMs, 0);
    }
}

// Answers of a bare TCP server; the time-outs are short so each row ends quickly.
TEST(HttpFailures, HostileAnswers)
{
    struct Case
    {
        const char *name;
        std::function<void(RawServer::Connection &)> answer;
        int code;
        QByteArray statusLine;
        QString error; // exact, or ending in "*" for any text after what comes before it
        QByteArray body;
    };

    // Builds a handler that reads the request head, sends the given bytes and, with stall, holds
    // the connection open so the client meets silence instead of a close.
    const auto answer = [](QByteArray bytes, bool stall) {
        return [bytes, stall](RawServer::Connection &c) {
            c.readRequestHead();
            c.send(bytes);
            if (stall) {
                c.waitForShutdown();
            }
        };
    };
    const QByteArray head100 = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n";
    // Interim 1xx answers are skipped and their headers dropped (X-First is checked empty in every
    // row). A body cut short by a close or by silence leaves the body empty, while an HTTP/1.0
    // answer without a length ends at the close with its body kept.
    const std::vector<Case> cases = {
        {"own reason phrase", answer("HTTP/1.1 200 Fine Thanks\r\nContent-Length: 2\r\n\r\nok", false), 200,
         "HTTP/1.1 200 Fine Thanks", QString(), "ok"},
        {"HTTP/1.0 ended by closing", answer("HTTP/1.0 404 Nope\r\n\r\nbody", false), 404, "HTTP/1.0 404 Nope",
         QString(), "body"},
        {"the final answer after an interim 100",
         answer("HTTP/1.1 100 Continue\r\nX-First: 1\r\n\r\nHTTP/1.1 201 Made\r\nContent-Length: 0\r\n\r\n", false),
         201, "HTTP/1.1 201 Made", QString(), ""},
        {"never answers", answer("", true), -1, "", u"No data received for 300 ms"_s, ""},
        {"stalls mid-body", answer(head100 + QByteArray(50, 'x'), true), 200, "HTTP/1.1 200 OK",
         u"No data received for 300 ms"_s, ""},
        {"closed mid-body", answer(head100 + QByteArray(50, 'x'), false), 200, "HTTP/1.1 200 OK", u"*"_s, ""},
        {"closed mid-chunk", answer("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n64\r\nabc", false), 200,
         "HTTP/1.1 200 OK", u"*"_s, ""},
        {"closed without an answer", answer("", false), -1, "", u"*"_s, ""},
        {"no status line", answer("hello there\r\n\r\n", false), -1, "", u"*"_s, ""},
        {"only an interim 100, then closed", answer("HTTP/1.1 100 Continue\r\nX-First: 1\r\n\r\n", false), -1, "",
         u"No final answer (only an interim 1xx response)*"_s, ""},
        {"interim answers until the bound",
         answer("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\n\r\n", true), -1, "",
         u"No final answer (only an interim 1xx response): No data received for 300 ms"_s, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RawServer server(c.answer);
        ASSERT_TRUE(server.start());
        HttpRequest request = requestFor(server.url(u"/x"_s));
        // The 300 ms idle bound makes the stalled rows end quickly; their error names it and their
        // elapsedMs must reach it.
        request.idleTimeoutMs = 300;
        const HttpResult r = performRequest(request);
        EXPECT_EQ(r.statusCode, c.code);
        EXPECT_EQ(r.statusLine, c.statusLine);
        if (c.error.endsWith(u'*')) {
            // chopped(1) drops the "*", so a lone "*" leaves an empty prefix and only the
            // non-empty check below constrains the error.
            EXPECT_TRUE(r.error.startsWith(c.error.chopped(1))) << r.error.toStdString();
            EXPECT_FALSE(r.error.isEmpty());
        } else {
            EXPECT_EQ(r.error, c.error);
        }
        EXPECT_EQ(r.body, c.body);
        EXPECT_EQ(r.header("X-First"), QByteArray());
        if (c.error.startsWith(u"No data"_s)) {
            EXPECT_GE(r.elapsedMs, 300);
        }
    }
}

// What a check's verdict is made of: each way of getting no answer has its kind.
TEST(HttpFailures, EachFailureHasItsKind)
{
    struct Case
    {
        const char *name;
        std::function<void(RawServer::Connection &)> answer; // null: no server
        QString url;                                         // with no server
        QString scheme;
        HttpFailure failure;
    };

    const auto send = [](QByteArray bytes, bool stall) {
        return [bytes, stall](RawServer::Connection &c) {
            c.readRequestHead();
            c.send(bytes);
            if (stall) {
                c.waitForShutdown();
            }
        };
    };
    // Rows with a server use its address, the others their own url. The TLS row points https at a
    // plain server, so the handshake meets an HTTP answer; the .invalid name is reserved and never
    // resolves.
    const std::vector<Case> cases = {
        {"an answer", send("HTTP/1.1 404 No\r\nContent-Length: 0\r\n\r\n", false), {}, u"http"_s, HttpFailure::None},
        {"refused", nullptr, u"http://127.0.0.1:%1/x"_s.arg(refusedPort()), {}, HttpFailure::Refused},
        {"a name that does not resolve", nullptr, u"http://quorvel-fault.invalid/"_s, {}, HttpFailure::NameLookup},
        {"silence until the idle bound", send("", true), {}, u"http"_s, HttpFailure::Timeout},
        {"closed before any answer", send("", false), {}, u"http"_s, HttpFailure::Reset},
        {"reset before any answer",
         [](RawServer::Connection &c) {
             c.readRequestHead();
             c.reset();
         },
         {},
         u"http"_s,
         HttpFailure::Reset},
        {"plain text to a TLS hello",
         [](RawServer::Connection &c) {
             c.send("HTTP/1.1 200 OK\r\n\r\n");
             c.waitForShutdown();
         },
         {},
         u"https"_s,
         HttpFailure::Tls},
        {"closed mid-body",
         send("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc", false),
         {},
         u"http"_s,
         HttpFailure::Other},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<RawServer> server;
        QString url = c.url;
        if (c.answer) {
            server.emplace(c.answer);
            ASSERT_TRUE(server->start());
            url = server->url(u"/x"_s);
            url.replace(0, url.indexOf(u':'), c.scheme);
        }
        HttpRequest request = requestFor(url);
        request.idleTimeoutMs = 300;
        request.connectTimeoutMs = 2000;
        const HttpResult r = performRequest(request);
        EXPECT_EQ(r.failure, c.failure) << r.error.toStdString();
        // A failure kind is set exactly when there is an error text, in both directions.
        EXPECT_EQ(r.failure == HttpFailure::None, r.error.isEmpty());
        if (c.failure == HttpFailure::Refused) {
            // The refused row must also carry the operating system's errno.
            EXPECT_EQ(r.osErrno, ECONNREFUSED);
        }
    }

    // totalSince is a second ago and the bound is 10 ms, so the shared bound is spent; the address
    // would refuse a connect, yet the result is a time-out, not Refused.
    HttpRequest spent = requestFor(u"http://127.0.0.1:%1/x"_s.arg(refusedPort()));
    spent.totalTimeoutMs = 10;
    spent.totalSince = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    EXPECT_EQ(performRequest(spent).failure, HttpFailure::Timeout);
}

// A bound shared with earlier requests that is already spent ends the request before it connects.
TEST(HttpFailures, ASpentSharedBoundMakesNoConnection)
{
    RawServer server([](RawServer::Connection &c) {
        c.readRequestHead();
        c.send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    });
    ASSERT_TRUE(server.start());
    HttpRequest request = requestFor(server.url(u"/x"_s));
    request.totalTimeoutMs = 1000;
    // The full second has passed at the call, so a bound equal to the time gone already counts as
    // spent: the error is the text totalTimeoutMessage gives for 1000, and no connection reaches
    // the server.
    request.totalSince = std::chrono::steady_clock::now() - std::chrono::milliseconds(1000);
    const HttpResult spent = performRequest(request);
    EXPECT_EQ(spent.error, totalTimeoutMessage(1000));
    EXPECT_EQ(spent.statusCode, -1);
    EXPECT_EQ(server.connectionCount(), 0);

    // With the clock restarted the same request goes through, on the first connection the server
    // sees.
    request.totalSince = std::chrono::steady_clock::now();
    const HttpResult fresh = performRequest(request);
    EXPECT_EQ(fresh.error, QString());
    EXPECT_EQ(fresh.body, QByteArray("ok"));
    EXPECT_EQ(server.connectionCount(), 1);
}

TEST(HttpFailures, ConnectTimeOutWhenNobodyAccepts)
{
    FullBacklogPort port;
    // Without a full accept queue the connect would be accepted or refused, so the connect
    // time-out could not be reached; the test is skipped instead.
    if (!port.isFull()) {
        GTEST_SKIP() << "the accept queue did not fill up on this system";
    }
    HttpRequest request = requestFor(port.url(u"/x"_s));
    request.connectTimeoutMs = 300;
    const HttpResult r = performRequest(request);
    EXPECT_EQ(r.error, u"Connection timed out after 300 ms"_s);
    EXPECT_EQ(r.statusCode, -1);
    EXPECT_GE(r.elapsedMs, 300);
}

TEST(HttpFailures, CancelEndsTheTransferAtOnce)
{
    struct Case
    {
        const char *name;
        QByteArray sent; // before the server waits
    };

    // One row stops after the head and 5,000 of the 100,000 announced bytes, the other before
    // sending anything; in both the server then waits with the connection open.
    const std::vector<Case> cases = {
        {"mid-body", "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + QByteArray(5000, 'x')},
        {"before any answer", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::promise<void> sent;
        RawServer server([&](RawServer::Connection &connection) {
            connection.readRequestHead();
            connection.send(c.sent);
            // Signals that the bytes are out, so cancel is set while the client is waiting inside
            // the transfer.
            sent.set_value();
            connection.waitForShutdown();
        });
        ASSERT_TRUE(server.start());
        std::atomic<bool> cancel{false};
        HttpRequest request = requestFor(server.url(u"/x"_s));
        request.idleTimeoutMs = 30'000; // a cancel that is missed ends as a time-out, not a hang
        // The request holds a pointer to the flag, which must stay alive until performRequest
        // returns; client.join() below ensures that.
        request.cancel = &cancel;
        HttpResult r;
        std::thread client([&] { r = performRequest(request); });
        sent.get_future().wait();
        cancel = true;
        client.join();
        EXPECT_EQ(r.error, QString(kCancelledMessage));
        EXPECT_EQ(r.failure, HttpFailure::Cancelled);
        // The 5,000 bytes already received mid-body are not kept.
        EXPECT_TRUE(r.body.isEmpty());
    }
}

TEST_F(HttpTest, SessionReusesItsConnection)
{
    HttpSession session;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(session.perform(requestFor(m_http.url(u"/ok"_s))).statusCode, 200);
    }
    // Handlers write the set on the server's threads; the lock orders this read after their
    // inserts.
    const std::lock_guard lock(m_httpCounters.mutex);
    // Five requests from a single client port mean one connection served them all.
    EXPECT_EQ(m_httpCounters.okClientPorts.size(), 1u);
}

// A kept connection that its server closes while it waits unused is opened anew for the next
// request, also when the close arrives while another request of the session is in flight.
TEST(HttpSessionTest, AKeptConnectionClosedByItsServerIsOpenedAnew)
{
    // Answers as if the connection were kept, then closes it.
    RawServer closing([](RawServer::Connection &c) {
        // No Connection: close, so the client may keep the connection, but the handler ends after
        // sending and the connection closes under it.
        c.readRequestHead();
        c.send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    });
    // Answers after a pause, during which the other server's close arrives.
    RawServer slow([](RawServer::Connection &c) {
        c.readRequestHead();
        // The 200 ms wait gives the other server's close time to arrive while this request is in
        // flight.
        c.waitForShutdownFor(200);
        // Connection: close means this server also sees a new connection each round.
        c.send("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    });
    ASSERT_TRUE(closing.start());
    ASSERT_TRUE(slow.start());
    HttpSession session;
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(session.perform(requestFor(closing.url(u"/kept"_s))).statusCode, 200) << "round " << round;
        EXPECT_EQ(session.perform(requestFor(slow.url(u"/slow"_s))).statusCode, 200) << "round " << round;
    }
    // Three rounds, three connections each: the closed connection was never reused, and no request
    // failed on it.
    EXPECT_EQ(closing.connectionCount(), 3);
    EXPECT_EQ(slow.connectionCount(), 3);
}

// A pause ends at a wake-up, whether it came before the pause or during it. (A pause that missed
// its wake-up would block the test for ten minutes.)
TEST(HttpSessionTest, WakeupEndsAPause)
{
    HttpSession session;
    // A wake-up that comes before the pause must end the next pause at once.
    session.wakeup();
    session.pause(600'000);

    std::promise<void> started;
    // Depending on scheduling, the wake-up lands before or during the second pause; either way it
    // must end it.
    std::thread waker([&] {
        started.get_future().wait();
        session.wakeup();
    });
    started.set_value();
    session.pause(600'000);
    waker.join();
}

TEST(HttpSessionTest, WakeupFromAnotherThreadReturnsThePollAtOnce)
{
    std::promise<void> received;
    RawServer server([&](RawServer::Connection &c) {
        c.readRequestHead();
        received.set_value();
        c.waitForShutdown();
    });
    ASSERT_TRUE(server.start());
    HttpSession session;
    bool ended = false;
    HttpResult result;
    // start does not report the result by itself; the callback runs from the session's later
    // calls, such as poll or cancelAll.
    session.start(requestFor(server.url(u"/x"_s)), [&](HttpResult r) {
        result = std::move(r);
        ended = true;
    });
    std::atomic<bool> stop{false};
    std::thread stopper([&] {
        received.get_future().wait(); // the loop below is polling by now
        stop = true;
        // stop is set before the wake-up, so the loop sees it as soon as poll returns.
        session.wakeup();
    });
    // Without the wake-up the poll would wait out the 5 s idle time-out, which ends the request
    // with a different error.
    while (!ended && !stop) {
        session.poll(60'000);
    }
    stopper.join();
    // cancelAll ends the request still in flight and runs its callback with the cancelled message,
    // which is what sets ended here.
    session.cancelAll();
    EXPECT_TRUE(ended);
    EXPECT_EQ(result.error, QString(kCancelledMessage));
}

TEST(HttpSessionTest, RequestCancelledBeforeItStartsIsReportedByTheNextPoll)
{
    HttpSession session;
    // The flag is already set at start, so the request is cancelled before it has done anything.
    const std::atomic<bool> cancelled{true};
    HttpRequest request = requestFor(u"http://127.0.0.1:%1/x"_s.arg(refusedPort()));
    request.cancel = &cancelled;
    std::optional<HttpResult> result;
    session.start(request, [&](HttpResult r) { result = std::move(r); });
    EXPECT_EQ(session.inFlight(), 1) << "a loop that waits for inFlight() would drop it";
    EXPECT_FALSE(result.has_value());
    // poll(0) does not wait; it reports the already cancelled request through its callback and
    // removes it from inFlight().
    session.poll(0);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->error, QString(kCancelledMessage));
    EXPECT_EQ(session.inFlight(), 0);
}

} // namespace
} // namespace quorvel::test
