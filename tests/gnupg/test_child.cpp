// A child for the runner tests.  Its arguments are actions, done in order:
//   out:TEXT   err:TEXT   write TEXT to stdout / stderr (escapes \n \r \t \\ \xHH)
//   argv       print every later argument as "arg:<hex>" and stop
//   stdin      read standard input to its end, print "in:<hex>"
//   line       read one line of input, print "got:<hex>" (or "got-eof") on stderr
//   flood:N    write N bytes of filler lines to stderr
//   bulk:N     write N bytes of filler lines (99 bytes and LF) to stdout, 64 KiB at a time
//   long:N     write one line of N bytes without its end to stdout
//   linger     leave a grandchild behind that holds stdout and stderr open
//              (for 20 s at most); its process ID goes to stderr as "linger:PID"
//   env:NAME   print "env:NAME=value" or "env:NAME unset"
//   hang       wait for a signal
//   exit:N     end with status N
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/hex.h"

namespace {

void write_all(int fd, const std::string& s) {
  std::size_t off = 0;
  while (off < s.size()) {
    const ssize_t n = ::write(fd, s.data() + off, s.size() - off);
    if (n <= 0) std::_Exit(120);
    off += static_cast<std::size_t>(n);
  }
}

std::string unescape(const char* p) {
  std::string s;
  for (; *p; ++p) {
    if (*p != '\\' || !p[1]) {
      s += *p;
      continue;
    }
    ++p;
    switch (*p) {
      case 'n': s += '\n'; break;
      case 'r': s += '\r'; break;
      case 't': s += '\t'; break;
      case 'x': {
        const char hex[3] = {p[1], p[1] ? p[2] : '\0', '\0'};
        s += static_cast<char>(std::strtol(hex, nullptr, 16));
        p += 2;
        break;
      }
      default: s += *p;
    }
  }
  return s;
}

using ward::test::hex;

bool starts(const char* a, const char* prefix, const char** rest) {
  const std::size_t n = std::strlen(prefix);
  if (std::strncmp(a, prefix, n) != 0) return false;
  *rest = a + n;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    const char* rest = nullptr;
    if (starts(a, "out:", &rest)) {
      write_all(1, unescape(rest));
    } else if (starts(a, "err:", &rest)) {
      write_all(2, unescape(rest));
    } else if (std::strcmp(a, "argv") == 0) {
      for (int k = i + 1; k < argc; ++k) write_all(1, "arg:" + hex(argv[k]) + "\n");
      return 0;
    } else if (std::strcmp(a, "stdin") == 0) {
      std::string all;
      char buf[4096];
      ssize_t n;
      while ((n = ::read(0, buf, sizeof buf)) > 0) all.append(buf, static_cast<std::size_t>(n));
      write_all(1, "in:" + hex(all) + "\n");
    } else if (std::strcmp(a, "line") == 0) {
      std::string got;
      char c;
      ssize_t n;
      bool eof = true;
      while ((n = ::read(0, &c, 1)) == 1) {
        eof = false;
        if (c == '\n') break;
        got += c;
      }
      write_all(2, eof ? std::string("got-eof\n") : "got:" + hex(got) + "\n");
    } else if (starts(a, "flood:", &rest)) {
      long left = std::atol(rest);
      const std::string filler(99, 'x');
      while (left > 0) {
        write_all(2, filler + "\n");
        left -= 100;
      }
    } else if (starts(a, "bulk:", &rest) || starts(a, "long:", &rest)) {
      const bool lines = a[0] == 'b';
      long long left = std::atoll(rest);
      std::string block(65500, lines ? 'x' : 'y');  // a multiple of 100
      if (lines)
        for (std::size_t k = 99; k < block.size(); k += 100) block[k] = '\n';
      while (left > 0) {
        const std::size_t n = left < static_cast<long long>(block.size())
                                  ? static_cast<std::size_t>(left) : block.size();
        write_all(1, block.substr(0, n));
        left -= static_cast<long long>(n);
      }
    } else if (std::strcmp(a, "linger") == 0) {
      const pid_t pid = fork();
      if (pid == 0) {
        alarm(20);
        for (;;) pause();
      }
      write_all(2, "linger:" + std::to_string(pid) + "\n");
    } else if (starts(a, "env:", &rest)) {
      const char* v = std::getenv(rest);
      write_all(1, std::string("env:") + rest + (v ? std::string("=") + v : " unset") + "\n");
    } else if (std::strcmp(a, "hang") == 0) {
      for (;;) pause();
    } else if (starts(a, "exit:", &rest)) {
      return std::atoi(rest);
    }
  }
  return 0;
}
