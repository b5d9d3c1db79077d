#pragma once

// A raw client for the tests of the page host: HTTP requests written byte for byte (so a test
// can send what no browser would), and the smallest WebSocket client (masked text frames out,
// frames in). Header-only; tests only. Every wait ends after half a minute at most, only as a
// guard against a hang.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "kern/tekst.h"

namespace torvel::schil::proef {

class Verbinding {
 public:
  // `ontvangbuffer`: the bytes this end takes before the other must wait (0: the system's
  // choice, which may be tens of MB on loopback); for a page that stops reading.
  explicit Verbinding(std::uint16_t poort, int ontvangbuffer = 0)
      : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (ontvangbuffer > 0) {
      ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &ontvangbuffer, sizeof ontvangbuffer);
    }
    sockaddr_in adres{};
    adres.sin_family = AF_INET;
    adres.sin_port = htons(poort);
    adres.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    verbonden_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&adres), sizeof adres) == 0;
  }
  ~Verbinding() {
    if (fd_ >= 0) ::close(fd_);
  }
  Verbinding(const Verbinding&) = delete;
  Verbinding& operator=(const Verbinding&) = delete;

  bool verbonden() const { return verbonden_; }

  bool stuur(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  // Reads until `scheiding` has come; gives everything up to and including it.
  std::optional<std::string> lees_tot(std::string_view scheiding) {
    for (;;) {
      if (const auto i = buffer_.find(scheiding); i != std::string::npos) {
        std::string uit = buffer_.substr(0, i + scheiding.size());
        buffer_.erase(0, i + scheiding.size());
        return uit;
      }
      if (!lees_meer()) return std::nullopt;
    }
  }

  std::optional<std::string> lees_precies(std::size_t n) {
    while (buffer_.size() < n) {
      if (!lees_meer()) return std::nullopt;
    }
    std::string uit = buffer_.substr(0, n);
    buffer_.erase(0, n);
    return uit;
  }

  // True when the other side closed the connection (or reset it) and sent nothing more.
  bool is_gesloten() { return buffer_.empty() && !lees_meer(); }

 private:
  bool lees_meer() {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 30'000) != 1) return false;
    char blok[65536];
    const ssize_t n = ::recv(fd_, blok, sizeof blok, 0);
    if (n <= 0) return false;
    buffer_.append(blok, static_cast<std::size_t>(n));
    return true;
  }

  int fd_;
  bool verbonden_ = false;
  std::string buffer_;
};

struct HttpAntwoord {
  unsigned status = 0;
  std::map<std::string, std::string> koppen;  // names in lower case
  std::string inhoud;

  std::string kop(const std::string& naam) const {
    const auto it = koppen.find(naam);
    return it == koppen.end() ? std::string() : it->second;
  }
};

// Reads one response; the body by its Content-Length (none after a HEAD request).
inline std::optional<HttpAntwoord> lees_antwoord(Verbinding& v, bool na_head = false) {
  const auto kop = v.lees_tot("\r\n\r\n");
  if (!kop || !kop->starts_with("HTTP/1.")) return std::nullopt;
  HttpAntwoord a;
  a.status = static_cast<unsigned>(std::stoul(kop->substr(9, 3)));
  std::size_t begin = kop->find("\r\n") + 2;
  for (std::size_t eind; (eind = kop->find("\r\n", begin)) != begin; begin = eind + 2) {
    const std::string regel = kop->substr(begin, eind - begin);
    const std::size_t dubbelepunt = regel.find(':');
    a.koppen[ascii_klein(regel.substr(0, dubbelepunt))] = std::string(trim(regel.substr(dubbelepunt + 1)));
  }
  const std::string lengte = a.kop("content-length");
  if (!na_head && !lengte.empty()) {
    auto inhoud = v.lees_precies(std::stoul(lengte));
    if (!inhoud) return std::nullopt;
    a.inhoud = std::move(*inhoud);
  }
  return a;
}

inline std::string get(std::string_view doel, std::string_view host,
                       std::string_view extra_koppen = "", std::string_view methode = "GET") {
  return tekst("{} {} HTTP/1.1\r\nHost: {}\r\n{}\r\n", methode, doel, host, extra_koppen);
}

// A WebSocket as a page opens it.
class WsProef {
 public:
  explicit WsProef(std::uint16_t poort, int ontvangbuffer = 0) : v_(poort, ontvangbuffer) {}

  // The handshake; gives the status of the answer (101 when the channel is open).
  unsigned open(std::string_view pad, std::string_view host, std::string_view herkomst) {
    const std::string origin = herkomst.empty() ? "" : tekst("Origin: {}\r\n", herkomst);
    v_.stuur(tekst(
        "GET {} HTTP/1.1\r\nHost: {}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n{}\r\n",
        pad, host, origin));
    const auto a = lees_antwoord(v_);
    return a ? a->status : 0;
  }

  bool stuur(std::string_view tekst_bericht, std::uint8_t opcode = 0x1) {
    std::string frame(1, static_cast<char>(0x80 | opcode));
    const std::uint64_t n = tekst_bericht.size();
    if (n < 126) {
      frame += static_cast<char>(0x80 | n);
    } else if (n < 65536) {
      frame += static_cast<char>(0x80 | 126);
      for (int i = 1; i >= 0; --i) frame += static_cast<char>((n >> (8 * i)) & 0xFF);
    } else {
      frame += static_cast<char>(0x80 | 127);
      for (int i = 7; i >= 0; --i) frame += static_cast<char>((n >> (8 * i)) & 0xFF);
    }
    const char masker[4] = {0x12, 0x34, 0x56, 0x78};
    frame.append(masker, 4);
    for (std::size_t i = 0; i < n; ++i) frame += static_cast<char>(tekst_bericht[i] ^ masker[i % 4]);
    return v_.stuur(frame);
  }

  // The next text or binary message, its frames put together; none when the channel closed
  // (sluitcode() then tells why, 0 when it closed without a close frame). frames() tells how many
  // frames the message came in.
  std::optional<std::string> ontvang() {
    std::string bericht;
    frames_ = 0;
    for (;;) {
      const auto kop = v_.lees_precies(2);
      if (!kop) return std::nullopt;
      const bool fin = (static_cast<std::uint8_t>((*kop)[0]) & 0x80) != 0;
      const auto opcode = static_cast<std::uint8_t>((*kop)[0]) & 0x0F;
      std::uint64_t n = static_cast<std::uint8_t>((*kop)[1]) & 0x7F;
      if (n >= 126) {
        const auto lengte = v_.lees_precies(n == 126 ? 2 : 8);
        if (!lengte) return std::nullopt;
        n = 0;
        for (const char c : *lengte) n = (n << 8) | static_cast<std::uint8_t>(c);
      }
      auto inhoud = v_.lees_precies(n);
      if (!inhoud) return std::nullopt;
      if (opcode == 0x8) {
        if (inhoud->size() >= 2) {
          sluitcode_ = (static_cast<std::uint8_t>((*inhoud)[0]) << 8) |
                       static_cast<std::uint8_t>((*inhoud)[1]);
        }
        return std::nullopt;
      }
      // Control frames (ping, pong) may come between the frames of a message.
      if (opcode != 0x0 && opcode != 0x1 && opcode != 0x2) continue;
      ++frames_;
      bericht += *inhoud;
      if (fin) return bericht;
    }
  }

  std::size_t frames() const { return frames_; }
  unsigned sluitcode() const { return sluitcode_; }
  Verbinding& verbinding() { return v_; }

 private:
  Verbinding v_;
  unsigned sluitcode_ = 0;
  std::size_t frames_ = 0;
};

}  // namespace torvel::schil::proef
