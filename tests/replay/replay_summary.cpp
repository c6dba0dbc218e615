// replay_summary: what the game's own reader finds in a replay file, as the JSON the Python reader
// of the format document prints, and whether it plays to its end; or a seeded single game with
// random keys, recorded into a file.
//
//   replay_summary FILE            prints the replay, and "plays" or the fault on stderr
//   replay_summary --single SEED LEVEL FILE
#include "game/replay_file.h"
#include "game/replay_player.h"
#include "game/session.h"
#include "net/codec.h"
#include "tests/fakes/fake_sockets.h"
#include "tests/fakes/scripted_host.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

// Takes the finished replay from the Session and puts its bytes straight into one file. The two
// names handed to keep go unused, because the path was fixed at construction.
class FileShelf final : public ReplayShelf {
  public:
    explicit FileShelf(std::string file) : file_(std::move(file)) {}
    void keep(const char*, const char*, const std::uint8_t* bytes, std::size_t count) override {
        // Binary mode keeps the bytes exactly as given. Opening truncates the file, so a second
        // keep would replace the first replay rather than follow it.
        std::ofstream out(file_, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
    }

  private:
    std::string file_;
};

// Decodes raw bytes with the game's MessageReader and renders a JSON list of [kind, [fields]]
// pairs. A ScoreReport with value 120 and chain 2 ends in [120, 2], and no bytes at all give [].
// The reader is new on each call, so nothing carries over from one event's bytes to the next.
std::string messagesOf(const std::vector<std::uint8_t>& bytes) {
    MessageReader reader;
    std::vector<Message> messages;
    reader.feed(bytes.data(), bytes.size(), messages);
    std::string out = "[";
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const Message& m = messages[i];
        out += i > 0 ? ", [" : "[";
        out += std::to_string(static_cast<int>(m.kind)) + ", [";
        std::vector<std::int32_t> fields;
        switch (m.kind) {
        case MessageKind::BackToSelect:
        case MessageKind::Lost:
        case MessageKind::LevelChosen:
            fields = {m.value};
            break;
        case MessageKind::ScoreReport:
            fields = {m.value, m.chain};
            break;
        case MessageKind::Heights:
            fields.assign(m.heights.begin(), m.heights.end());
            break;
        // An attack has no fields to print, so its pair ends in an empty list.
        case MessageKind::Attack:
            break;
        }
        for (std::size_t f = 0; f < fields.size(); ++f) {
            out += (f > 0 ? ", " : "") + std::to_string(fields[f]);
        }
        out += "]]";
    }
    return out + "]";
}

// Indexed by the number of a Key, so the order here must follow the enum's values.
const char* const keyNames[] = {"Enter", "Esc",  "Space", "Left", "Up",
                                "Right", "Down", "F1",    "F2",   "F3"};

// Returns 1 both for a file that does not read and for one that reads but does not play; only in
// the second case has the JSON been printed.
int summarise(const char* file) {
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    Replay r;
    ReplayReadResult read = readReplay(bytes.data(), bytes.size(), r);
    if (read.fault != ReplayFault::None) {
        std::fprintf(stderr, "%s\n", replayFaultText(read).c_str());
        return 1;
    }
    const ReplayStart& s = r.start;
    const char* mode = s.mode == PlayMode::Server   ? "server"
                       : s.mode == PlayMode::Client ? "client"
                                                    : "single";
    // The keys are written in alphabetical order, with ", " and ": " between parts, as Python's
    // json.dumps does with sorted keys. A new field has to go in at its sorted place for the texts
    // to stay equal.
    std::string out = "{\"chain\": " + std::to_string(s.chain) +
                      ", \"clearTimer\": " + std::to_string(s.clearTimer) +
                      ", \"end\": {\"ending\": " + std::to_string(static_cast<int>(r.ending)) +
                      ", \"score\": " + std::to_string(r.finalScore) +
                      ", \"tick\": " + std::to_string(r.endTick) + "}, \"events\": [";
    for (std::size_t i = 0; i < r.events.size(); ++i) {
        const ReplayEvent& e = r.events[i];
        out += (i > 0 ? ", [" : "[") + std::to_string(static_cast<int>(e.kind)) + ", " +
               std::to_string(e.tick) + ", ";
        // The third element's shape depends on the kind: a Left key at tick 12 ends in 12,
        // "Left"], while taking control has nothing to tell and prints null.
        switch (e.kind) {
        case ReplayEventKind::Key:
            out += std::string("\"") + keyNames[static_cast<int>(e.key)] + "\"";
            break;
        case ReplayEventKind::Received:
            out += messagesOf(e.bytes);
            break;
        case ReplayEventKind::Connection:
            out += "[";
            for (std::size_t l = 0; l < e.link.size(); ++l) {
                const ReplayLinkEvent& k = e.link[l];
                out += (l > 0 ? ", [" : "[") + std::to_string(static_cast<int>(k.kind)) + ", " +
                       std::to_string(k.side) + ", " + std::to_string(k.step) + ", " +
                       std::to_string(k.code) + "]";
            }
            out += "]";
            break;
        case ReplayEventKind::Command:
            out += std::to_string(static_cast<int>(e.command));
            break;
        case ReplayEventKind::PeerLost:
            out += std::to_string(e.sendIndex);
            break;
        case ReplayEventKind::TakeControl:
            out += "null";
            break;
        }
        out += "]";
    }
    out += "], \"falling\": " + std::to_string(s.falling) +
           ", \"floor\": " + std::to_string(s.minRiseInterval) + ", \"format\": 1" +
           ", \"level\": " + std::to_string(s.level) + ", \"marks\": [";
    for (std::size_t i = 0; i < s.marks.size(); ++i) {
        out += (i > 0 ? ", [" : "[") + std::to_string(s.marks[i].column) + ", " +
               std::to_string(s.marks[i].row) + ", " + std::to_string(s.marks[i].value) + "]";
    }
    out += std::string("], \"mode\": \"") + mode +
           "\", \"opponentLevel\": " + std::to_string(s.opponentLevel) + ", \"program\": \"" +
           s.programVersion + "\", \"seed\": " + std::to_string(s.seed) +
           ", \"startRead\": " + messagesOf(s.startRead) + "}";
    std::printf("%s\n", out.c_str());
    // The verdict goes to stderr, so stdout holds the JSON alone.
    const ReplayFault plays = checkReplayPlays(r);
    std::fprintf(stderr, "%s\n",
                 plays == ReplayFault::None ? "plays" : replayFaultText({plays, 1}).c_str());
    return plays == ReplayFault::None ? 0 : 1;
}

// Plays a game through the Session's own key and tick calls, so the replay is made by the ordinary
// recorder. The Session is declared last and so destroyed first, while the host, sockets and shelf
// it was given still exist.
int recordSingle(std::uint32_t seed, int level, const char* file) {
    FakeSockets network;
    ScriptedHost host;
    FileShelf shelf(file);
    // Set before the Session is built and started, so that it sees this tick count from its
    // beginning.
    host.setTickCount(seed);
    Session session(host, network);
    session.setReplayShelf(&shelf);
    session.start();
    session.onKeyRelease(Key::F1);
    // Only the cursor reaching the level ends this loop, so the level must be one that Down can
    // bring it to.
    while (session.state().match.cursor != level) {
        session.onKeyRelease(Key::Down);
    }
    session.onKeyRelease(Key::Space);
    // The standard fixes mt19937's output, and plain remainders are used on it, so a seed gives
    // the same keys with any standard library.
    std::mt19937 random(seed);
    const Key keys[] = {Key::Left, Key::Right, Key::Up, Key::Down};
    for (int tick = 0; tick < 40000 && session.state().screen == Screen::Playing; ++tick) {
        // About one tick in six gets a key, pressed before that tick runs. The second draw happens
        // only then, so changing the order or number of draws changes the game a seed gives.
        if (random() % 6 == 0) {
            session.onKeyRelease(keys[random() % 4]);
        }
        session.onTick();
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Five arguments count the program's own name: --single, the seed, the level and the file
    // follow it.
    if (argc == 5 && std::string(argv[1]) == "--single") {
        return recordSingle(static_cast<std::uint32_t>(std::stoul(argv[2])), std::stoi(argv[3]),
                            argv[4]);
    }
    if (argc == 2) {
        return summarise(argv[1]);
    }
    std::fprintf(stderr, "usage: replay_summary FILE | --single SEED LEVEL FILE\n");
    return 2;
}
