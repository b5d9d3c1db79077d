#pragma once

// Test helpers of the updater: a private folder, running a command from an argv array,
// throwaway minisign keys (the `minisign` command) and a loopback HTTPS server with a certificate
// authority made at test time (OpenSSL). Header-only so that it stays out of the library.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/bijwerker/release.h"

extern char** environ;

namespace torvel::bijwerker::test {

namespace fs = std::filesystem;

class TijdelijkeMap {
 public:
  TijdelijkeMap() {
    std::string sjabloon = (fs::temp_directory_path() / "torvel-test-XXXXXX").string();
    if (mkdtemp(sjabloon.data()) == nullptr) throw std::runtime_error("mkdtemp mislukte");
    pad_ = sjabloon;
  }
  ~TijdelijkeMap() {
    std::error_code genegeerd;
    fs::remove_all(pad_, genegeerd);
  }
  TijdelijkeMap(const TijdelijkeMap&) = delete;
  TijdelijkeMap& operator=(const TijdelijkeMap&) = delete;
  const fs::path& pad() const { return pad_; }

 private:
  fs::path pad_;
};

inline std::string lees_bestand(const fs::path& pad) {
  std::ifstream in(pad, std::ios::binary);
  std::ostringstream uit;
  uit << in.rdbuf();
  return uit.str();
}

inline void schrijf_bestand(const fs::path& pad, std::string_view inhoud) {
  std::ofstream uit(pad, std::ios::binary | std::ios::trunc);
  uit.write(inhoud.data(), static_cast<std::streamsize>(inhoud.size()));
}

inline std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

inline std::string base64(std::string_view s) {
  std::string uit(sodium_base64_ENCODED_LEN(s.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(uit.data(), uit.size(), reinterpret_cast<const unsigned char*>(s.data()), s.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  uit.resize(uit.size() - 1);  // the terminating NUL
  return uit;
}

// Runs a program (looked up on PATH) with every standard stream on /dev/null; its exit status,
// or -1 when it could not run.
inline int draai(const std::vector<std::string>& argv) {
  posix_spawn_file_actions_t acties;
  posix_spawn_file_actions_init(&acties);
  posix_spawn_file_actions_addopen(&acties, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&acties, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&acties, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int r = posix_spawnp(&pid, args[0], &acties, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&acties);
  if (r != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A throwaway minisign key pair without a password, made with the `minisign` command.
class Sleutelpaar {
 public:
  Sleutelpaar(const fs::path& map, const std::string& naam)
      : pub_(map / (naam + ".pub")), sec_(map / (naam + ".key")) {
    if (draai({"minisign", "-G", "-W", "-f", "-p", pub_.string(), "-s", sec_.string()}) != 0) {
      throw std::runtime_error("minisign -G mislukte; is minisign geïnstalleerd (scripts/installeer.sh)?");
    }
  }
  // The public key as the settings hold it: Base64 of the key file.
  std::string pubkey() const { return base64(lees_bestand(pub_)); }

  // The signature file of `inhoud` with this trusted comment, as Base64; prehashed ("ED") or
  // legacy ("Ed").
  std::string teken(std::string_view inhoud, const std::string& commentaar, bool voorgehasht = true) const {
    return base64(tekenbestand(inhoud, commentaar, voorgehasht));
  }
  std::string tekenbestand(std::string_view inhoud, const std::string& commentaar,
                           bool voorgehasht = true) const {
    const fs::path bestand = sec_.parent_path() / "te-tekenen";
    const fs::path sig = sec_.parent_path() / "te-tekenen.minisig";
    schrijf_bestand(bestand, inhoud);
    std::vector<std::string> argv{"minisign",       "-S", "-s",         sec_.string(), "-m",
                                  bestand.string(), "-x", sig.string(), "-t",          commentaar};
    if (!voorgehasht) argv.push_back("-l");
    if (draai(argv) != 0) throw std::runtime_error("minisign -S mislukte");
    return lees_bestand(sig);
  }

 private:
  fs::path pub_;
  fs::path sec_;
};

// What the server sends for one path.
struct Antwoord {
  int status = 200;
  std::string inhoud;
  std::vector<std::string> koppen;         // extra header lines, without CR LF
  bool met_lengte = true;                  // send Content-Length (else: the body ends at close)
  std::optional<std::size_t> breek_af_na;  // cut the connection after this many body bytes
  std::chrono::milliseconds wacht{0};      // wait this long before answering
};

// An HTTPS server on 127.0.0.1 with a certificate for 127.0.0.1 from a fresh certificate
// authority, whose certificate it writes to `ca()` for the client to trust. One connection at a
// time, HTTP/1.1, every answer closes the connection.
class TlsServer {
 public:
  explicit TlsServer(const fs::path& map) : ca_pad_(map / "ca.pem") {
    signal(SIGPIPE, SIG_IGN);
    maak_certificaten();
    luister();
    draad_ = std::thread([this] { bedien_tot_stop(); });
  }
  ~TlsServer() {
    stop_ = true;
    draad_.join();
    close(luister_fd_);
    SSL_CTX_free(ctx_);
  }
  TlsServer(const TlsServer&) = delete;
  TlsServer& operator=(const TlsServer&) = delete;

  void zet(const std::string& pad, Antwoord antwoord) {
    std::lock_guard lock(mutex_);
    routes_[pad] = std::move(antwoord);
  }
  std::string adres(std::string_view pad) const {
    return "https://127.0.0.1:" + std::to_string(poort_) + std::string(pad);
  }
  std::string http_adres(std::string_view pad) const {
    return "http://127.0.0.1:" + std::to_string(poort_) + std::string(pad);
  }
  const fs::path& ca() const { return ca_pad_; }
  int verzoeken() const { return verzoeken_; }

 private:
  using Sleutel = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
  using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

  static void voeg_toe(X509* cert, X509* uitgever, int nid, const char* waarde) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, uitgever, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, waarde);
    if (ext == nullptr) throw std::runtime_error("certificaatuitbreiding mislukte");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }

  static Cert maak_cert(EVP_PKEY* sleutel, EVP_PKEY* tekenaar, X509* uitgever, const char* naam, long serie) {
    Cert cert(X509_new(), X509_free);
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serie);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
    X509_set_pubkey(cert.get(), sleutel);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(naam), -1, -1, 0);
    X509* ca = uitgever != nullptr ? uitgever : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(ca));
    if (uitgever == nullptr) {
      voeg_toe(cert.get(), ca, NID_basic_constraints, "critical,CA:TRUE");
      voeg_toe(cert.get(), ca, NID_key_usage, "critical,keyCertSign,cRLSign");
      voeg_toe(cert.get(), ca, NID_subject_key_identifier, "hash");
    } else {
      voeg_toe(cert.get(), ca, NID_basic_constraints, "critical,CA:FALSE");
      voeg_toe(cert.get(), ca, NID_key_usage, "critical,digitalSignature");
      voeg_toe(cert.get(), ca, NID_ext_key_usage, "serverAuth");
      voeg_toe(cert.get(), ca, NID_subject_alt_name, "IP:127.0.0.1");
      voeg_toe(cert.get(), ca, NID_authority_key_identifier, "keyid:always");
    }
    if (X509_sign(cert.get(), tekenaar, EVP_sha256()) == 0) throw std::runtime_error("tekenen mislukte");
    return cert;
  }

  void maak_certificaten() {
    Sleutel ca_sleutel(EVP_EC_gen("P-256"), EVP_PKEY_free);
    Sleutel server_sleutel(EVP_EC_gen("P-256"), EVP_PKEY_free);
    if (!ca_sleutel || !server_sleutel) throw std::runtime_error("sleutels maken mislukte");
    Cert ca = maak_cert(ca_sleutel.get(), ca_sleutel.get(), nullptr, "Torvel test-CA", 1);
    Cert server = maak_cert(server_sleutel.get(), ca_sleutel.get(), ca.get(), "127.0.0.1", 2);

    FILE* f = std::fopen(ca_pad_.c_str(), "w");
    if (f == nullptr || PEM_write_X509(f, ca.get()) != 1)
      throw std::runtime_error("ca.pem schrijven mislukte");
    std::fclose(f);

    ctx_ = SSL_CTX_new(TLS_server_method());
    if (ctx_ == nullptr || SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION) != 1 ||
        SSL_CTX_use_certificate(ctx_, server.get()) != 1 ||
        SSL_CTX_use_PrivateKey(ctx_, server_sleutel.get()) != 1) {
      throw std::runtime_error("TLS-context mislukte");
    }
  }

  void luister() {
    luister_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in adres{};
    adres.sin_family = AF_INET;
    adres.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t lengte = sizeof adres;
    if (luister_fd_ < 0 || bind(luister_fd_, reinterpret_cast<sockaddr*>(&adres), sizeof adres) != 0 ||
        listen(luister_fd_, 16) != 0 ||
        getsockname(luister_fd_, reinterpret_cast<sockaddr*>(&adres), &lengte) != 0) {
      throw std::runtime_error("luisteren mislukte");
    }
    poort_ = ntohs(adres.sin_port);
  }

  void bedien_tot_stop() {
    while (!stop_) {
      pollfd p{luister_fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const int fd = accept4(luister_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      const timeval vijf_seconden{5, 0};
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &vijf_seconden, sizeof vijf_seconden);
      setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &vijf_seconden, sizeof vijf_seconden);
      SSL* ssl = SSL_new(ctx_);
      SSL_set_fd(ssl, fd);
      if (SSL_accept(ssl) == 1 && bedien(ssl)) SSL_shutdown(ssl);
      SSL_free(ssl);
      close(fd);
      ERR_clear_error();
    }
  }

  // Answers one request; false when the connection is to be cut without a TLS close.
  bool bedien(SSL* ssl) {
    std::string verzoek;
    char buffer[4096];
    while (verzoek.find("\r\n\r\n") == std::string::npos && verzoek.size() < 16384) {
      const int n = SSL_read(ssl, buffer, sizeof buffer);
      if (n <= 0) return false;
      verzoek.append(buffer, static_cast<std::size_t>(n));
    }
    ++verzoeken_;
    const auto begin = verzoek.find(' ') + 1;
    const std::string pad = verzoek.substr(begin, verzoek.find(' ', begin) - begin);
    Antwoord antwoord{.status = 404, .inhoud = "niet gevonden"};
    {
      std::lock_guard lock(mutex_);
      if (const auto it = routes_.find(pad); it != routes_.end()) antwoord = it->second;
    }
    // A client that gives up (closes) ends the wait.
    for (auto gewacht = std::chrono::milliseconds(0); gewacht < antwoord.wacht && !stop_;
         gewacht += std::chrono::milliseconds(10)) {
      pollfd p{SSL_get_fd(ssl), POLLIN, 0};
      if (poll(&p, 1, 10) != 0) return false;
    }
    std::string kop = "HTTP/1.1 " + std::to_string(antwoord.status) + " X\r\nConnection: close\r\n";
    if (antwoord.met_lengte) kop += "Content-Length: " + std::to_string(antwoord.inhoud.size()) + "\r\n";
    for (const auto& regel : antwoord.koppen) kop += regel + "\r\n";
    kop += "\r\n";
    const std::string_view lijf =
        std::string_view(antwoord.inhoud).substr(0, antwoord.breek_af_na.value_or(std::string::npos));
    if (!schrijf(ssl, kop)) return false;
    // In pieces, so that the client sees more than one chunk.
    for (std::size_t i = 0; i < lijf.size(); i += 8192) {
      if (!schrijf(ssl, lijf.substr(i, 8192))) return false;
    }
    return !antwoord.breek_af_na;
  }

  static bool schrijf(SSL* ssl, std::string_view data) {
    return data.empty() ||
           SSL_write(ssl, data.data(), static_cast<int>(data.size())) == static_cast<int>(data.size());
  }

  fs::path ca_pad_;
  SSL_CTX* ctx_ = nullptr;
  int luister_fd_ = -1;
  std::uint16_t poort_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> verzoeken_{0};
  std::mutex mutex_;
  std::map<std::string, Antwoord> routes_;
  std::thread draad_;
};

// An installer for the tests: a shell script that writes down how it was started (its own path,
// then its arguments, one a line) in the file `spoor`. The installers that ran leave their private
// folders behind, as they would on a real run; the destructor removes them.
class ProefInstallateur {
 public:
  explicit ProefInstallateur(fs::path spoor) : spoor_(std::move(spoor)) {}
  ~ProefInstallateur() {
    std::error_code genegeerd;
    for (const auto& regel : gestart()) {
      if (regel.find("/torvel-bijwerken-") != std::string::npos)
        fs::remove_all(fs::path(regel).parent_path(), genegeerd);
    }
  }
  ProefInstallateur(const ProefInstallateur&) = delete;
  ProefInstallateur& operator=(const ProefInstallateur&) = delete;

  std::string script() const {
    return "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + spoor_.string() + ".tmp'\nmv '" + spoor_.string() +
           ".tmp' '" + spoor_.string() + "'\n";
  }

  // What the installer wrote, once it appears (waiting at most `hoelang`); empty when it never ran.
  std::vector<std::string> gestart(std::chrono::milliseconds hoelang = std::chrono::milliseconds(0)) const {
    const auto einde = std::chrono::steady_clock::now() + hoelang;
    while (!fs::exists(spoor_) && std::chrono::steady_clock::now() < einde) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::vector<std::string> regels;
    std::istringstream in(lees_bestand(spoor_));
    for (std::string regel; std::getline(in, regel);) regels.push_back(regel);
    return regels;
  }

  const fs::path& spoor() const { return spoor_; }

 private:
  fs::path spoor_;
};

// A release description that announces `versie` with its package for this platform.
inline std::string release_json(const std::string& versie, const std::string& pakketadres,
                                const std::string& handtekening, const std::string& notities = "Nieuw vuur.") {
  return R"({"version":")" + versie + R"(","notes":")" + notities + R"(","platforms":{")" +
         std::string(kPlatform) + R"(":{"url":")" + pakketadres + R"(","signature":")" + handtekening +
         R"("}}})";
}

}  // namespace torvel::bijwerker::test
