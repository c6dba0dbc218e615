// Programs the tests start as child processes: their stdout and stderr read as they come, their
// end waited for (and forced when it does not come), and the "name N" lines they print.
#pragma once

#include "net/loopback_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

// One process of the test, its stdout and stderr as they came, and how it ended.
struct Process {
    pid_t pid = -1;
    int outputs[2] = {-1, -1};
    std::string printed[2];
    int exitCode = -1;

    const std::string& out() const { return printed[0]; }
    const std::string& err() const { return printed[1]; }
};

inline Process spawn(const char* program, const std::vector<std::string>& arguments) {
    Process process;
    int ends[2][2];
    if (pipe2(ends[0], O_CLOEXEC) != 0 || pipe2(ends[1], O_CLOEXEC) != 0) {
        return process;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0][1], 1);
    posix_spawn_file_actions_adddup2(&actions, ends[1][1], 2);
    std::vector<std::string> all{program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : all) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    if (posix_spawn(&process.pid, program, &actions, nullptr, argv.data(), environ) != 0) {
        process.pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    for (int i = 0; i < 2; ++i) {
        close(ends[i][1]);
        process.outputs[i] = ends[i][0];
    }
    return process;
}

// Reads the outputs until done() holds or every output has ended or the time is up.
inline void readUntil(const std::vector<Process*>& processes, int timeoutMs,
                      const std::function<bool(const std::vector<Process*>&)>& done = nullptr) {
    const long long deadline = monotonicMs() + timeoutMs;
    while (done == nullptr || !done(processes)) {
        std::vector<pollfd> watches;
        std::vector<std::pair<Process*, int>> owners;
        for (Process* p : processes) {
            for (int i = 0; i < 2; ++i) {
                if (p->outputs[i] >= 0) {
                    watches.push_back({p->outputs[i], POLLIN, 0});
                    owners.push_back({p, i});
                }
            }
        }
        long long left = deadline - monotonicMs();
        if (watches.empty() || left <= 0) {
            return;
        }
        if (poll(watches.data(), watches.size(), static_cast<int>(left)) <= 0) {
            continue;
        }
        for (std::size_t w = 0; w < watches.size(); ++w) {
            if (watches[w].revents == 0) {
                continue;
            }
            auto [p, i] = owners[w];
            char chunk[256];
            ssize_t got = read(p->outputs[i], chunk, sizeof chunk);
            if (got > 0) {
                p->printed[i].append(chunk, static_cast<std::size_t>(got));
            } else {
                close(p->outputs[i]);
                p->outputs[i] = -1;
            }
        }
    }
}

// Runs every process to its end; what is still running after its outputs ended is killed.
inline void runToEnd(const std::vector<Process*>& processes, int timeoutMs) {
    readUntil(processes, timeoutMs);
    for (Process* p : processes) {
        for (int& output : p->outputs) {
            if (output >= 0) {
                close(output);
                output = -1;
            }
        }
        if (p->pid <= 0) {
            continue;
        }
        int status = 0;
        pid_t done = 0;
        const long long exitBy = monotonicMs() + 2000;
        while ((done = waitpid(p->pid, &status, WNOHANG)) == 0 && monotonicMs() < exitBy) {
            usleep(10000);
        }
        if (done == 0) {
            kill(p->pid, SIGKILL);
            waitpid(p->pid, &status, 0);
        } else if (done == p->pid && WIFEXITED(status)) {
            p->exitCode = WEXITSTATUS(status);
        }
    }
}

// The values of every line "name N", in order.
inline std::vector<int> valuesOf(const std::string& printed, const std::string& name) {
    std::vector<int> values;
    std::istringstream lines(printed);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string what;
        int value = 0;
        if (words >> what >> value && what == name) {
            values.push_back(value);
        }
    }
    return values;
}

// How many times the text holds what.
inline int occurrences(const std::string& text, const std::string& what) {
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + what.size())) {
        ++count;
    }
    return count;
}

// Waits until a signal has stopped the process (its state in /proc is "T"); false when the time
// is up first.
inline bool waitUntilStopped(pid_t pid, int timeoutMs) {
    const long long deadline = monotonicMs() + timeoutMs;
    for (;;) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        // The state follows the program's name, which is in parentheses and may hold spaces.
        const std::size_t nameEnd = line.rfind(')');
        if (nameEnd != std::string::npos && nameEnd + 2 < line.size() && line[nameEnd + 2] == 'T') {
            return true;
        }
        if (monotonicMs() >= deadline) {
            return false;
        }
        usleep(10000);
    }
}

// Kills the process when the test leaves before waiting for it (a failed assertion), stopped or
// not, so that nothing it started outlives it; a process already waited for is left alone.
class KilledIfLeft {
  public:
    explicit KilledIfLeft(Process& process) : process_(process) {}
    KilledIfLeft(const KilledIfLeft&) = delete;
    KilledIfLeft& operator=(const KilledIfLeft&) = delete;
    ~KilledIfLeft() {
        int status = 0;
        if (process_.pid > 0 && waitpid(process_.pid, &status, WNOHANG) == 0) {
            kill(process_.pid, SIGKILL);
            waitpid(process_.pid, &status, 0);
        }
        for (int& output : process_.outputs) {
            if (output >= 0) {
                close(output);
                output = -1;
            }
        }
    }

  private:
    Process& process_;
};
