// qv-upgrade-sign: publish a client update.
//
//   qv-upgrade-sign keygen <私钥文件> <公钥文件>
//   qv-upgrade-sign sign <私钥文件> <安装程序> --version 22.2.0.2026 --build 2026011501
//                   [--name cltupdate.exe] [--notes 文本 | --notes-file 文件] [--out clt.inf]
//   qv-upgrade-sign verify <公钥文件> <升级信息文件> <安装程序>
//
// The passphrase of the secret key comes from QV_UPGRADE_SIGN_PASSPHRASE when
// set (for build machines), else it is asked on the terminal without echo.
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/Base64.h"
#include "client/platform/upgrade/UpdateInfo.h"
#include "client/platform/upgrade/UpdateSigning.h"

namespace {

namespace fs = std::filesystem;
using namespace qv::upgrade;

// Exit status 2 marks a wrong command line; Fail gives 1 for work that could not be done.
int Usage() {
    std::cerr << "用法：\n"
                 "  qv-upgrade-sign keygen <私钥文件> <公钥文件>\n"
                 "  qv-upgrade-sign sign <私钥文件> <安装程序> --version <版本号> --build <内部版本号>\n"
                 "                  [--name <文件名>] [--notes <说明> | --notes-file <文件>] [--out <升级信息文件>]\n"
                 "  qv-upgrade-sign verify <公钥文件> <升级信息文件> <安装程序>\n"
                 "私钥口令取自环境变量 QV_UPGRADE_SIGN_PASSPHRASE，未设置时在终端输入。\n";
    return 2;
}

int Fail(const std::string& message) {
    std::cerr << "错误：" << message << "\n";
    return 1;
}

// An empty file succeeds with an empty string: inserting nothing sets the fail bit of ss, not of
// in.
bool ReadFile(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    *out = ss.str();
    return !in.bad();
}

// Writes beside the target and renames, so a reader never sees half a file.
bool WriteFile(const std::string& path, const std::string& data, mode_t mode, bool exclusive) {
    // With exclusive the target itself is created and an existing file makes open fail, where a
    // rename would silently replace it. keygen relies on this to keep an older secret key.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC);
    const std::string tmp = exclusive ? path : path + ".tmp";
    const int fd = ::open(tmp.c_str(), flags, mode);
    if (fd < 0) return false;
    // A short write counts as failure. The fsync comes before the rename so that the new name
    // never points at data not yet handed to the disk.
    const bool ok = ::write(fd, data.data(), data.size()) == ssize_t(data.size()) && ::fsync(fd) == 0;
    ::close(fd);
    // In exclusive mode this removes only a file made by this very call, since O_EXCL refused any
    // older one.
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    return exclusive || ::rename(tmp.c_str(), path.c_str()) == 0;
}

// Talks to the controlling terminal directly, so prompts work while stdin or stdout is redirected.
// Without a terminal the result is empty, which Passphrase turns into an error.
std::string AskTerminal(const char* prompt) {
    const int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (fd < 0) return {};
    termios old{};
    const bool tty = ::tcgetattr(fd, &old) == 0;
    if (tty) {
        // The saved settings stay in old for restoring. TCSAFLUSH also drops keys typed before the
        // prompt, which would otherwise become part of the passphrase.
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    (void)!::write(fd, prompt, std::strlen(prompt));
    std::string line;
    char c;
    while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
    if (tty) ::tcsetattr(fd, TCSAFLUSH, &old);
    (void)!::write(fd, "\n", 1);
    ::close(fd);
    return line;
}

// Keygen asks twice because a typing mistake would seal the key under a passphrase nobody knows. A
// variable that is set but empty is refused below; it does not fall back to the terminal.
bool Passphrase(bool twice, std::string* out) {
    if (const char* env = std::getenv("QV_UPGRADE_SIGN_PASSPHRASE")) {
        *out = env;
    } else {
        *out = AskTerminal("私钥口令：");
        if (twice && AskTerminal("再次输入口令：") != *out) {
            std::cerr << "错误：两次输入的口令不一致\n";
            return false;
        }
    }
    if (out->empty()) {
        std::cerr << "错误：口令不能为空\n";
        return false;
    }
    return true;
}

int KeyGen(const std::vector<std::string>& args) {
    if (args.size() != 2) return Usage();
    std::string pass;
    if (!Passphrase(true, &pass)) return 1;
    KeyPair keys = GenerateKeyPair();
    const std::string sealed = SealSecretKey(keys, pass);
    // The plain secret key is not needed once sealed, so it is overwritten ahead of the early
    // returns below.
    std::fill(keys.secretKey.begin(), keys.secretKey.end(), '\0');
    if (sealed.empty()) return Fail("无法从口令生成密钥（内存不足？）");
    // The secret key goes first: if its file already exists, the run stops here and the public key
    // file, which may be overwritten, still matches the old pair.
    if (!WriteFile(args[0], sealed, 0600, true)) return Fail("无法写入私钥文件（文件已存在？）：" + args[0]);
    const std::string pub = qv::Base64Encode(keys.publicKey);
    if (!WriteFile(args[1], pub + "\n", 0644, false)) return Fail("无法写入公钥文件：" + args[1]);
    std::cout << "已生成密钥。公钥：" << pub << "\n"
              << "请在客户端 config.ini 的 [Other] 节中设置：upgradepublickey=" << pub << "\n";
    return 0;
}

// Reads name and value pairs. For a key file, an installer, --version, 1, --build, from is 2; at
// index 4 the value would be at 5, the size, so --build is rejected. A value is taken as it stands
// even if it starts with dashes, and a repeated option keeps its last value.
bool ParseOptions(const std::vector<std::string>& args, std::size_t from, std::map<std::string, std::string>* opts) {
    for (std::size_t i = from; i < args.size(); i += 2) {
        static const char* known[] = {"--version", "--build", "--name", "--notes", "--notes-file", "--out"};
        if (std::find(std::begin(known), std::end(known), args[i]) == std::end(known) || i + 1 >= args.size()) {
            std::cerr << "错误：无效的参数：" << args[i] << "\n";
            return false;
        }
        (*opts)[args[i]] = args[i + 1];
    }
    return true;
}

int Sign(const std::vector<std::string>& args) {
    if (args.size() < 2) return Usage();
    std::map<std::string, std::string> opts;
    if (!ParseOptions(args, 2, &opts)) return 2;
    if (!opts.count("--version") || !opts.count("--build")) return Fail("必须给出 --version 和 --build");
    if (opts.count("--notes") && opts.count("--notes-file")) return Fail("--notes 与 --notes-file 只能用一个");

    UpdateInfo info;
    info.version = opts["--version"];
    char* end = nullptr;
    // strtoll reports overflow only through errno, so it must be cleared first. "12a" stops at the
    // a and fails the end test; an empty text parses as 0 and fails the range test.
    errno = 0;
    info.build = std::strtoll(opts["--build"].c_str(), &end, 10);
    if (errno != 0 || !end || *end != '\0' || info.build <= 0) return Fail("内部版本号必须是正整数：" + opts["--build"]);
    // The name clients see may differ from the local one; by default /build/setup.exe gives
    // setup.exe. Either way it must pass the same name check.
    info.fileName = opts.count("--name") ? opts["--name"] : fs::path(args[1]).filename().string();
    if (!IsPlainFileName(info.fileName))
        return Fail("安装程序文件名只能含字母、数字、“.”、“_”和“-”：" + info.fileName);
    if (opts.count("--notes")) info.notes = opts["--notes"];
    if (opts.count("--notes-file") && !ReadFile(opts["--notes-file"], &info.notes))
        return Fail("无法读取说明文件：" + opts["--notes-file"]);
    // For a bare setup.exe the parent path is empty, so clt.inf lands in the current folder.
    const std::string out = opts.count("--out") ? opts["--out"] : (fs::path(args[1]).parent_path() / "clt.inf").string();

    std::string sealed, package;
    // Both files are read before the passphrase is asked, so a wrong path fails without prompting.
    if (!ReadFile(args[0], &sealed)) return Fail("无法读取私钥文件：" + args[0]);
    if (!ReadFile(args[1], &package)) return Fail("无法读取安装程序：" + args[1]);
    std::string pass;
    if (!Passphrase(false, &pass)) return 1;
    KeyPair keys;
    if (auto s = OpenSecretKey(sealed, pass, &keys); !s) return Fail(s.message());
    // SignPackage gets info by pointer, and the same object then goes through both checks and into
    // the file. Fill in its version, build, name and notes before this call.
    const qv::Status signedOk = SignPackage(package, keys.secretKey, &info);
    std::fill(keys.secretKey.begin(), keys.secretKey.end(), '\0');
    if (!signedOk) return Fail(signedOk.message());
    // Check what we publish with the public key, as the client will.
    if (auto s = VerifyPackage(package, info, keys.publicKey); !s) return Fail(s.message());
    if (auto s = VerifyInfoSignature(info, keys.publicKey); !s) return Fail(s.message());
    // The first write of the whole command: any earlier failure leaves an existing info file as it
    // was.
    if (!WriteFile(out, SerializeUpdateInfo(info), 0644, false)) return Fail("无法写入升级信息文件：" + out);
    std::cout << "已写入升级信息文件：" << out << "\n"
              << "请把它与安装程序（上传名：" << info.fileName << "）放在同一文件夹中发布。\n";
    return 0;
}

int Verify(const std::vector<std::string>& args) {
    if (args.size() != 3) return Usage();
    std::string pubText, infoText, package, key;
    if (!ReadFile(args[0], &pubText)) return Fail("无法读取公钥文件：" + args[0]);
    // keygen ends the public key file with a newline, and editors may add \r or spaces; these are
    // stripped before decoding. Blanks at the start are kept.
    while (!pubText.empty() && (pubText.back() == '\n' || pubText.back() == '\r' || pubText.back() == ' '))
        pubText.pop_back();
    if (auto s = DecodePublicKey(pubText, &key); !s) return Fail(s.message());
    if (!ReadFile(args[1], &infoText)) return Fail("无法读取升级信息文件：" + args[1]);
    if (!ReadFile(args[2], &package)) return Fail("无法读取安装程序：" + args[2]);
    UpdateInfo info;
    if (auto s = ParseUpdateInfo(infoText, &info); !s) return Fail(s.message());
    // Version and build are printed only after both the info signature and the package have passed
    // with the given public key.
    if (auto s = VerifyInfoSignature(info, key); !s) return Fail(s.message());
    if (auto s = VerifyPackage(package, info, key); !s) return Fail(s.message());
    std::cout << "校验通过：版本 " << info.version << "，内部版本号 " << info.build << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    // The library is initialised before any command runs, as all three use its keys or signatures.
    if (!SodiumReady()) return Fail("无法初始化加密库");
    const std::string cmd = argv[1];
    // Drops the program and command names, so args[0] is the first file; the argc test above keeps
    // argv + 2 within range.
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (cmd == "keygen") return KeyGen(args);
    if (cmd == "sign") return Sign(args);
    if (cmd == "verify") return Verify(args);
    return Usage();
}
