// The JACK output against a real server (jackd with its dummy driver), with the stock JACK
// command-line clients as the peer that lists and connects ports.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "GraphTestRig.h"
#include "platform/ThreadRunLoop.h"
#include "platform/audio/graph/AudioBackendFactory.h"
#include "platform/audio/graph/JackBackend.h"

// posix_spawnp passes this environment to jackd, including the variable set just before the spawn.
extern char** environ;

namespace korvane::test {
namespace {

// Runs a command through the shell; returns its exit status and standard output.
std::pair<int, std::string> run(const std::string& command) {
    std::string output;
    // Standard error is discarded, so only standard output is returned. If popen fails, the result
    // is -1.
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return {-1, output};
    std::array<char, 4096> chunk{};
    // Reads until fread returns 0, at end of stream or on error.
    while (const std::size_t got = fread(chunk.data(), 1, chunk.size(), pipe)) {
        output.append(chunk.data(), got);
    }
    const int status = pclose(pipe);
    // A command killed by a signal also gives -1, the same as a failed popen.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// A private jackd on the dummy driver, killed when the test ends however it ends.
class JackServer {
  public:
    // The process id in the name keeps servers from separate test processes on one machine apart.
    JackServer() : m_name("korvane-test-" + std::to_string(getpid())) {}
    // An ASSERT that returns early still ends the server through this destructor.
    ~JackServer() { kill(); }

    const std::string& name() const { return m_name; }

    bool start() {
        // A named server without realtime scheduling on the dummy driver, at 44100 Hz with
        // 512-frame periods, so no sound hardware is needed.
        std::vector<std::string> args = {"jackd", "--no-realtime", "-n", m_name, "-d", "dummy",
                                         "-r",    "44100",         "-p", "512"};
        std::vector<char*> argv;
        // argv points into the strings in `args`, so `args` must outlive the spawn call.
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // jackd's standard output and standard error go to /dev/null.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        const int error = posix_spawnp(&m_pid, "jackd", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) {
            m_pid = 0;
            return false;
        }
        // Wait until a client can reach it; give up after a generous while.
        for (int attempt = 0; attempt < 200; ++attempt) {
            if (run("jack_lsp -s " + m_name).first == 0) return true;
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = 0;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // On timeout m_pid stays set, so the destructor still stops the server.
        return false;
    }

    // Sends SIGTERM and waits up to 100 × 50 ms ≈ 5 s. After that it sends SIGKILL and does a
    // blocking wait, so the child is always reaped. Clearing m_pid makes a second call do nothing.
    void kill() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        for (int attempt = 0; attempt < 100; ++attempt) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = 0;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ::kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }

  private:
    std::string m_name;
    pid_t m_pid = 0;
};

// Runs the main loop until `done` holds after some task, or a generous limit passes.
template <typename Done>
bool runUntil(ThreadRunLoop& loop, Done done) {
    // If the condition already holds, the loop is not run at all.
    bool met = done();
    if (met) return true;
    // The 20 s limit quits the loop, and the 10 ms poll checks `done`. Both timers are cancelled
    // before returning, because they capture locals by reference and must not fire in a later run
    // of the same loop.
    const RunLoop::TimerId limit = loop.after(20.0, [&loop] { loop.quit(); });
    const RunLoop::TimerId poll = loop.every(0.01, [&] {
        if (done()) {
            met = true;
            loop.quit();
        }
    });
    loop.run();
    loop.cancel(limit);
    loop.cancel(poll);
    return met;
}

TEST(JackBackendTest, OffersItsPortsPlaysAndReportsConnectionsAndShutdown) {
    if (run("command -v jackd").first != 0) GTEST_SKIP() << "jackd is not installed";
    JackServer server;
    ASSERT_TRUE(server.start()) << "jackd did not come up";

    ThreadRunLoop loop;
    AudioGraph graph(loop, 2);
    AudioBackendFactory::Options options;
    options.jackServerName = server.name();
    // A server is running here, so any line the factory logs fails the test.
    options.log = [](const std::string& line) { ADD_FAILURE() << line; };
    graph.setBackend(
        AudioBackendFactory::create(AudioBackendFactory::Kind::Jack, graph, loop, options));
    auto* jack = dynamic_cast<JackBackend*>(graph.backend());
    ASSERT_NE(jack, nullptr);
    EXPECT_EQ(jack->clientName(), "Korvane");
    // Matches the `-r 44100` the server was started with.
    EXPECT_EQ(jack->deviceSampleRate(), 44100.0);
    int changes = 0;
    jack->setStateChangedHandler([&changes] { ++changes; });
    ASSERT_TRUE(graph.start());

    const std::string ports = run("jack_lsp -s " + server.name()).second;
    EXPECT_NE(ports.find("Korvane:Main_L\n"), std::string::npos) << ports;
    EXPECT_NE(ports.find("Korvane:Main_R\n"), std::string::npos) << ports;
    EXPECT_TRUE(jack->isServerRunning());
    // No connections were requested, so none exist before the peer makes one.
    EXPECT_FALSE(jack->isConnected());

    // The server's process cycle pulls the graph: a buffer plays to its end.
    std::optional<BufferOutcome> outcome;
    graph.player(0).appendBuffer(makeSine(440.0, 4410),
                                 [&outcome](BufferOutcome done) { outcome = done; });
    graph.player(0).play();
    // The completion comes through the main queue, so the loop must run. 4410 frames is 0.1 s at
    // 44.1 kHz.
    ASSERT_TRUE(runUntil(loop, [&] { return outcome.has_value(); }));
    EXPECT_EQ(outcome, BufferOutcome::Consumed);

    ASSERT_EQ(run("jack_connect -s " + server.name() + " Korvane:Main_L system:playback_1").first,
              0);
    // The connection is made by an outside client. The back end must notice it and report it
    // through the state-changed handler.
    ASSERT_TRUE(runUntil(loop, [&] { return changes > 0; })) << "no connection report";
    EXPECT_TRUE(jack->isConnected());

    // Taking the count here separates the shutdown report from the connection report above.
    const int before = changes;
    server.kill();
    ASSERT_TRUE(runUntil(loop, [&] { return changes > before; })) << "no shutdown report";
    EXPECT_FALSE(jack->isServerRunning());
    EXPECT_FALSE(jack->isConnected());
    graph.stop();
}

TEST(JackBackendTest, ConnectsItsOutputsWhereItIsToldWhenItStarts) {
#if defined(__SANITIZE_THREAD__)
    // Several clients come and go in one process here, and libjack's own threads are not
    // instrumented: ThreadSanitizer then stops on the library's state, not on ours.
    GTEST_SKIP() << "port connections are not a threading matter; checked in the other builds";
#endif
    if (run("command -v jackd").first != 0) GTEST_SKIP() << "jackd is not installed";
    JackServer server;
    ASSERT_TRUE(server.start()) << "jackd did not come up";
    // `jack_lsp -c` prints each port followed by its connections, each indented by three spaces.
    // The checks below search for that indent.
    const auto connections = [&server](const std::string& port) {
        return run("jack_lsp -c -s " + server.name() + " " + port).second;
    };
    struct Case {
        const char* name;
        // nullopt asks for no connections. An empty list means the system playback ports. One port
        // takes both outputs. A port that cannot be found is reported, and the remaining outputs
        // move on to the next destination.
        std::optional<std::vector<std::string>> destinations;
        std::string left;  // what Main_L is connected to; empty: nothing
        std::string right;
        std::vector<std::string> failed;
    };
    const std::vector<Case> cases{
        {"nowhere", std::nullopt, "", "", {}},
        {"systemPlayback",
         std::vector<std::string>{},
         "system:playback_1",
         "system:playback_2",
         {}},
        {"onePortTakesBoth",
         std::vector<std::string>{"system:playback_2"},
         "system:playback_2",
         "system:playback_2",
         {}},
        {"unknownPort",
         std::vector<std::string>{"nobody:in", "system:playback_1"},
         "",
         "system:playback_1",
         {"nobody:in"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh loop, graph and client, so one case's connections cannot carry
        // over to the next.
        ThreadRunLoop loop;
        AudioGraph graph(loop, 2);
        AudioBackendFactory::Options options;
        options.jackServerName = server.name();
        graph.setBackend(
            AudioBackendFactory::create(AudioBackendFactory::Kind::Jack, graph, loop, options));
        auto* jack = dynamic_cast<JackBackend*>(graph.backend());
        ASSERT_NE(jack, nullptr);
        std::vector<std::string> failed;
        jack->setConnections(c.destinations,
                             [&failed](const std::string& port) { failed.push_back(port); });
        ASSERT_TRUE(graph.start());
        const std::string left = connections("Korvane:Main_L");
        const std::string right = connections("Korvane:Main_R");
        for (const auto& [ports, expected] : {std::pair{left, c.left}, std::pair{right, c.right}}) {
            if (expected.empty()) {
                // Nothing expected: the port must be connected to no system port at all.
                EXPECT_EQ(ports.find("   system:"), std::string::npos) << ports;
            } else {
                // The trailing newline stops, for example, "system:playback_1" from matching a
                // longer port name.
                EXPECT_NE(ports.find("   " + expected + "\n"), std::string::npos) << ports;
            }
        }
        EXPECT_EQ(failed, c.failed);
        graph.stop();
    }
}

TEST(JackBackendTest, WithoutAServerFallsBackToTheNullOutput) {
    ThreadRunLoop loop;
    AudioGraph graph(loop, 1);
    AudioBackendFactory::Options options;
    // No server has this name, so the factory logs exactly one line and falls back to the null
    // output.
    options.jackServerName = "korvane-absent-" + std::to_string(getpid());
    std::vector<std::string> lines;
    options.log = [&lines](const std::string& line) { lines.push_back(line); };
    graph.setBackend(
        AudioBackendFactory::create(AudioBackendFactory::Kind::Jack, graph, loop, options));
    EXPECT_EQ(graph.backend()->name(), "null");
    EXPECT_EQ(lines.size(), 1u);
}

}  // namespace
}  // namespace korvane::test
