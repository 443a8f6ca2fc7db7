/*
 * Starts a program with arguments, collects everything it writes to standard output through a
 * pipe, and waits for it. It returns that text, the peak resident size reported by wait4, and the
 * wall-clock seconds since the call began. Any failed start or unsuccessful exit raises.
 */
#include "bench/ChildRun.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

extern char** environ;

TChildRun SpawnChild(const std::string& Program, const std::vector<std::string>& Args) {
  const auto Start = std::chrono::steady_clock::now();
  std::vector<std::string> All{Program};
  All.insert(All.end(), Args.begin(), Args.end());
  std::vector<char*> Argv;
  // Argv points into All, which must outlive posix_spawn.
  for (std::string& A : All) Argv.push_back(A.data());
  Argv.push_back(nullptr);

  int Pipe[2];
  if (::pipe(Pipe) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  // The child's standard output becomes the pipe's write end, and the child drops the read end.
  posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 1);
  posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
  pid_t Pid;
  const int Err = posix_spawn(&Pid, Program.c_str(), &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  ::close(Pipe[1]);
  if (Err != 0) {
    ::close(Pipe[0]);
    throw std::runtime_error("cannot start " + Program);
  }
  std::string Text;
  char Buf[256];
  // Reading to end of file before waiting stops a child with much output from blocking on a full
  // pipe.
  for (ssize_t N; (N = ::read(Pipe[0], Buf, sizeof Buf)) > 0;) Text.append(Buf, N);
  ::close(Pipe[0]);
  int Status = 0;
  struct rusage Usage {};
  // A signal or a nonzero exit raises with the output collected so far.
  if (::wait4(Pid, &Status, 0, &Usage) != Pid || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
    throw std::runtime_error("the child run failed: " + Text);
  return {Text, Usage.ru_maxrss, std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count()};
}
