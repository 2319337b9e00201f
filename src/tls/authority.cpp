#include "tls/authority.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

#include "runtime/tls_files.h"
#include "texts.h"
#include "tls/certificate_extensions.h"
#include "tls/trust_file.h"

namespace korvanel {

namespace {

constexpr std::size_t kMaxCommonName = 64;

std::string MemoryText(BIO* bio) {
    char* data = nullptr;
    long length = BIO_get_mem_data(bio, &data);
    return length > 0 ? std::string(data, static_cast<std::size_t>(length)) : std::string();
}

bool WriteWhole(int fd, const std::string& content) {
    std::size_t done = 0;
    while (done < content.size()) {
        ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A new file at `path` with exactly `mode` from its creation, never following a link and
// never reusing a file that is there.
bool WriteNewFile(const std::string& path, const std::string& content, mode_t mode) {
    ::unlink(path.c_str());
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return false;
    // The umask may have taken bits away; a public certificate should keep them.
    bool ok = ::fchmod(fd, mode) == 0 && WriteWhole(fd, content) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) ::unlink(path.c_str());
    return ok;
}

std::string TemporaryName(const std::string& path) {
    return path + ".new" + std::to_string(::getpid());
}

// Keys and certificates are small; a larger file is no authority's.
constexpr std::size_t kMaxAuthorityFile = 1 << 20;

// An encrypted key would need a passphrase nobody is there to give.
bool IsEncryptedKey(std::string_view pem) {
    return pem.find("-----BEGIN ENCRYPTED PRIVATE KEY-----") != std::string_view::npos ||
           pem.find("Proc-Type: 4,ENCRYPTED") != std::string_view::npos;
}

// OpenSSL would ask on the terminal for a passphrase: there is none to give.
int NoPassphrase(char*, int, int, void*) {
    return -1;
}

bool Exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

std::string CommonNameFor(std::string_view machine) {
    static constexpr std::string_view kPrefix = "KORVANEL CA (";
    std::size_t room = kMaxCommonName - kPrefix.size() - 1;
    std::string name(kPrefix);
    name.append(machine.substr(0, room));
    name.push_back(')');
    return name;
}

}  // namespace

AuthorityFiles AuthorityFilesIn(const std::string& folder) {
    std::string base = folder.empty() ? std::string(".") : folder;
    if (base.back() != '/') base.push_back('/');
    return {base + kAuthorityCertificateFile, base + kAuthorityKeyFile};
}

std::string MachineName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
    return name;
}

std::time_t NotAfterOf(const X509* certificate) {
    struct tm end {};
    const ASN1_TIME* after = certificate != nullptr ? X509_get0_notAfter(certificate) : nullptr;
    if (after == nullptr || ASN1_TIME_to_tm(after, &end) != 1) return 0;
    return timegm(&end);
}

bool MakeAuthority(std::string_view machine, std::time_t now, Authority& out) {
    EvpKeyPtr key(EVP_EC_gen("P-256"));
    X509Ptr certificate(X509_new());
    if (!key || !certificate) return false;
    X509* x = certificate.get();
    X509_NAME* name = X509_get_subject_name(x);
    std::string common = CommonNameFor(machine);
    bool ok =
        X509_set_version(x, X509_VERSION_3) == 1 && SetRandomSerial(x) &&
        X509_time_adj_ex(X509_getm_notBefore(x), 0, -kBackdateSeconds, &now) != nullptr &&
        X509_time_adj_ex(X509_getm_notAfter(x), 0, kAuthorityLifetimeSeconds, &now) != nullptr &&
        X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>("KORVANEL"), -1, -1,
                                   0) == 1 &&
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(common.c_str()), -1, -1,
                                   0) == 1 &&
        X509_set_issuer_name(x, name) == 1 && X509_set_pubkey(x, key.get()) == 1;
    ok = ok && AddExtension(x, x, NID_basic_constraints, "critical,CA:TRUE,pathlen:0") &&
         AddExtension(x, x, NID_key_usage, "critical,keyCertSign,cRLSign") &&
         AddExtension(x, x, NID_subject_key_identifier, "hash") &&
         X509_sign(x, key.get(), EVP_sha256()) > 0;
    ERR_clear_error();
    if (!ok) return false;
    out.certificate = std::move(certificate);
    out.key = std::move(key);
    return true;
}

bool WriteAuthority(const Authority& authority, const AuthorityFiles& files, std::string& problem) {
    BioPtr key_text(BIO_new(BIO_s_mem()));
    BioPtr certificate_text(BIO_new(BIO_s_mem()));
    bool encoded = key_text && certificate_text &&
                   PEM_write_bio_PrivateKey(key_text.get(), authority.key.get(), nullptr, nullptr,
                                            0, nullptr, nullptr) == 1 &&
                   PEM_write_bio_X509(certificate_text.get(), authority.certificate.get()) == 1;
    ERR_clear_error();
    if (!encoded) {
        problem = text::kAuthorityNotMade;
        return false;
    }
    std::string key_temporary = TemporaryName(files.key);
    std::string certificate_temporary = TemporaryName(files.certificate);
    std::string key_pem = MemoryText(key_text.get());
    bool written = WriteNewFile(key_temporary, key_pem, 0600);
    OPENSSL_cleanse(key_pem.data(), key_pem.size());
    written =
        written && WriteNewFile(certificate_temporary, MemoryText(certificate_text.get()), 0644);
    if (!written) {
        problem = std::string(text::kAuthorityNotWritten) + files.key + ": " + std::strerror(errno);
        ::unlink(key_temporary.c_str());
        ::unlink(certificate_temporary.c_str());
        return false;
    }
    // The key first: a crash between the two leaves a pair that does not match, which the
    // next load refuses rather than a working pair of an old key the user replaced.
    if (::rename(key_temporary.c_str(), files.key.c_str()) != 0) {
        problem = std::string(text::kAuthorityNotWritten) + files.key + ": " + std::strerror(errno);
        ::unlink(key_temporary.c_str());
        ::unlink(certificate_temporary.c_str());
        return false;
    }
    if (::rename(certificate_temporary.c_str(), files.certificate.c_str()) != 0) {
        problem = std::string(text::kAuthorityNotWritten) + files.certificate + ": " +
                  std::strerror(errno);
        ::unlink(certificate_temporary.c_str());
        return false;
    }
    return true;
}

AuthorityLoad LoadAuthority(const AuthorityFiles& files, std::time_t now, Authority& out,
                            std::string& problem) {
    bool have_key = Exists(files.key);
    bool have_certificate = Exists(files.certificate);
    if (!have_key && !have_certificate) return AuthorityLoad::kMissing;
    if (!have_key || !have_certificate) {
        problem = std::string(text::kAuthorityMissing) + (have_key ? files.certificate : files.key);
        return AuthorityLoad::kRefused;
    }
    std::string key_pem;
    std::string certificate_pem;
    mode_t key_mode = 0;
    mode_t certificate_mode = 0;
    TrustFileRead read =
        ReadTrustFile(files.key, TrustFileOwner::kUser, kMaxAuthorityFile, key_pem, key_mode);
    if (read != TrustFileRead::kRead) {
        problem = TrustFileProblem(read, text::kAuthorityUnreadable, files.key);
        return AuthorityLoad::kRefused;
    }
    // The key's text is wiped on every way out from here.
    struct Wiper {
        std::string& text;
        ~Wiper() { OPENSSL_cleanse(text.data(), text.size()); }
    } wiper{key_pem};
    if ((key_mode & 077) != 0) {
        problem = std::string(text::kKeyReadableByOthers) + files.key;
        return AuthorityLoad::kRefused;
    }
    if (IsEncryptedKey(key_pem)) {
        problem = std::string(text::kAuthorityKeyEncrypted) + files.key;
        return AuthorityLoad::kRefused;
    }
    read = ReadTrustFile(files.certificate, TrustFileOwner::kUser, kMaxAuthorityFile,
                         certificate_pem, certificate_mode);
    if (read != TrustFileRead::kRead) {
        problem = TrustFileProblem(read, text::kAuthorityUnreadable, files.certificate);
        return AuthorityLoad::kRefused;
    }
    BioPtr key_bio(BIO_new_mem_buf(key_pem.data(), static_cast<int>(key_pem.size())));
    BioPtr certificate_bio(
        BIO_new_mem_buf(certificate_pem.data(), static_cast<int>(certificate_pem.size())));
    EvpKeyPtr key(key_bio ? PEM_read_bio_PrivateKey(key_bio.get(), nullptr, NoPassphrase, nullptr)
                          : nullptr);
    X509Ptr certificate(
        certificate_bio ? PEM_read_bio_X509(certificate_bio.get(), nullptr, NoPassphrase, nullptr)
                        : nullptr);
    ERR_clear_error();
    if (!key || !certificate) {
        problem = std::string(text::kAuthorityUnreadable) + (key ? files.certificate : files.key);
        return AuthorityLoad::kRefused;
    }
    if (X509_check_ca(certificate.get()) != 1) {
        problem = std::string(text::kAuthorityNotCa) + files.certificate;
        return AuthorityLoad::kRefused;
    }
    if (X509_check_private_key(certificate.get(), key.get()) != 1) {
        ERR_clear_error();
        problem = std::string(text::kAuthorityMismatch) + files.certificate;
        return AuthorityLoad::kRefused;
    }
    if (NotAfterOf(certificate.get()) <= now) {
        problem = std::string(text::kAuthorityExpired) + files.certificate;
        return AuthorityLoad::kRefused;
    }
    out.certificate = std::move(certificate);
    out.key = std::move(key);
    return AuthorityLoad::kLoaded;
}

}  // namespace korvanel
