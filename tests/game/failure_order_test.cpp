// Every failing step of a connection shows its box before it writes its log line, and has closed
// the socket it failed on before the box opens.
#include "game/session.h"
#include "tests/fakes/fake_sockets.h"
#include "tests/fakes/scripted_host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Op = FakeSockets::Op;

std::vector<std::string> linesOf(const SessionState& state) {
    std::vector<std::string> lines;
    std::string text(state.logText);
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

struct Failure {
    const char* name;
    bool server; // F2 with a port, else F3 with a host and port
    Op op;       // the operation that fails
    int code;    // with this code
    std::string box;
    std::string line; // the failure's own log line, "" when it has none
};

TEST(FailureOrder, EveryFailingStepShowsItsBoxThenWritesItsLine) {
    const Failure failures[] = {
        {"server start-up", true, Op::Startup, 10091, "スタートアップエラー", ""},
        {"server socket", true, Op::Open, 10024, "socketメイクエラー", ""},
        {"server registration", true, Op::Watch, 10022, "WSAAsyncSelect Set ERROR 10022", ""},
        {"bind", true, Op::BindAny, 10048, "socket Bindエラー", ""},
        {"listen", true, Op::Listen, 10022, "socket listenエラー", ""},
        {"accept", true, Op::Accept, 10053, "socket accept ERROR 10053", "accept error"},
        {"client start-up", false, Op::Startup, 10091, "スタートアップエラー", "error1"},
        {"client socket", false, Op::Open, 10024, "socketメイクエラー", "error2"},
        {"client registration", false, Op::Watch, 10022, "WSAAsyncSelect Set ERROR 10022",
         "error3"},
        {"host lookup", false, Op::Resolve, 11001, "host not found ERROR 11001", "host not found"},
        {"connect call", false, Op::Connect, 10051, "connect ERROR 10051", "error4"},
        {"refused connect", false, Op::Close, 10061, "connect ERROR 10061", "error4"},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        FakeSockets network;
        ScriptedHost host;
        Session session(host, network);
        session.start();
        std::size_t linesAtBox = 0;
        std::size_t openAtBox = 0;
        host.whileNextBoxOpen([&] {
            linesAtBox = linesOf(session.state()).size();
            for (SocketHandle s = 3; s < network.nextHandle(); ++s) {
                openAtBox += network.isOpen(s) ? 1 : 0;
            }
        });
        if (f.server) {
            if (f.op != Op::Accept) {
                network.failNext(f.op, f.code);
            }
            host.answerDialog({true, "", "50000", {}});
            session.onKeyRelease(Key::F2);
            if (f.op == Op::Accept) {
                // A client arrives and its accept fails.
                FakeSockets& n = network;
                SocketHandle client = n.open(AddressFamily::IPv4);
                network.failNext(Op::Accept, f.code);
                n.connect(client, ipv4Address(127, 0, 0, 1, 50000));
                network.deliverAll();
                ASSERT_EQ(host.boxes().size(), 1u);
                EXPECT_EQ(openAtBox, 2u) << "the listener and the client's own end";
            }
        } else {
            if (f.op != Op::Close) {
                network.failNext(f.op, f.code);
            }
            // The refused connect goes to a port where nothing listens, at an address of its own:
            // a host of several addresses shows the failure of the one that mattered.
            host.answerDialog({true, "127.0.0.1", "50000", {}});
            session.onKeyRelease(Key::F3);
            network.deliverAll();
            if (f.op != Op::Accept) {
                EXPECT_EQ(openAtBox, 0u) << "the socket it failed on is closed before the box";
            }
        }
        ASSERT_EQ(host.boxes().size(), 1u);
        EXPECT_EQ(host.boxes()[0].caption, "ERROR");
        EXPECT_EQ(host.boxes()[0].text, f.box);
        const std::vector<std::string> lines = linesOf(session.state());
        if (f.line.empty()) {
            EXPECT_EQ(lines.size(), linesAtBox) << "no line after the box";
        } else {
            // After a failed accept the waiting client is accepted at the next notification.
            ASSERT_GT(lines.size(), linesAtBox);
            EXPECT_EQ(lines[linesAtBox], f.line) << "the failure's line comes right after its box";
        }
    }
}

} // namespace
