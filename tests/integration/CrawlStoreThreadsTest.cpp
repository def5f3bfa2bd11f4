#include "core/store/SqliteCrawlStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace quorvel::test {

namespace {

// A crawl's writer and a window's reader open, read and drop their connections on threads of their
// own, often at the same moment: every store opens and reads, and dropping one disturbs no other.
TEST(CrawlStoreThreads, StoresOpenAndCloseOnSeveralThreadsAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(u"crawls.sqlite"_s);
    {
        QString error;
        ASSERT_NE(openSqliteStore(path, &error), nullptr) << error.toStdString();
    }
    constexpr int kThreads = 4;
    constexpr int kRounds = 25;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) {
                QString error;
                const std::unique_ptr<CrawlStore> store = openSqliteStore(path, &error);
                if (!store || !store->crawls().isEmpty() || !store->lastError().isEmpty()) {
                    ++failures;
                }
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures.load(), 0);
}

} // namespace

} // namespace quorvel::test
