// quorvel-server: the application server of the property-management client.
//   quorvel-server [--listen HOST:PORT] [--data DIR] [--config FILE] [--admin-password TEXT]
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include "server/http/ServerApp.h"
#include "server/storage/Settings.h"
#include "server/storage/attachments/Thumbnails.h"

namespace {

std::filesystem::path ProgramFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : exe.parent_path();
}

void Usage() {
    std::cout << "用法：quorvel-server [--listen 地址:端口] [--data 数据文件夹] [--config 配置文件] "
                 "[--admin-password 密码]\n"
                 "  --listen          监听地址，默认 127.0.0.1:6222\n"
                 "  --data            数据文件夹，默认为程序旁的 data 文件夹\n"
                 "  --config          配置文件（设置项 = 值）\n"
                 "  --admin-password  首次创建演示账套时管理员 admin 的密码（不给则生成并写入数据文件夹中的文件）\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    // Each worker thread allocates from a heap of its own, which by default keeps the memory of
    // the largest request it served (tens of MB a worker). Free memory at the top of a heap now
    // goes back to the system past 1 MB; the rest is given back after each large request
    // (malloc_trim). Large buffers stay in the heaps: mapping each on its own, the other way to
    // give them back, made large uploads from many clients twice as slow.
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 1 << 20);
    // Every connection takes a file handle: allow as many as the system lets this user have.
    if (rlimit files{}; ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    qv::server::ServerOptions options;
    std::optional<std::string> listen, data;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* name) -> std::optional<std::string> {
            if (i + 1 >= argc) {
                std::cerr << "缺少参数 " << name << " 的值\n";
                return std::nullopt;
            }
            return std::string(argv[++i]);
        };
        std::optional<std::string> v;
        if (a == "--help" || a == "-h") {
            Usage();
            return 0;
        } else if (a == "--listen") {
            if (!(listen = value("--listen"))) return 2;
        } else if (a == "--data") {
            if (!(data = value("--data"))) return 2;
        } else if (a == "--config") {
            if (!(v = value("--config"))) return 2;
            options.configFile = *v;
        } else if (a == "--admin-password") {
            if (!(v = value("--admin-password"))) return 2;
            options.adminPassword = *v;
        } else {
            std::cerr << "未知的参数：" << a << "\n";
            Usage();
            return 2;
        }
    }
    // The configuration may name the address and the folder; the command line wins.
    if (options.configFile && (!listen || !data)) {
        qv::server::ConfigFile cfg;
        if (qv::Status s = qv::server::ConfigFile::Read(*options.configFile, &cfg); !s) {
            std::cerr << s.message() << "\n";
            return 1;
        }
        if (!listen && cfg.values.count("listen")) listen = cfg.values["listen"];
        if (!data && cfg.values.count("data")) data = cfg.values["data"];
    }
    if (listen && !qv::server::ParseListen(*listen, &options.host, &options.port)) {
        std::cerr << "监听地址不正确：" << *listen << "\n";
        return 2;
    }
    options.dataDir = data ? std::filesystem::path(*data) : ProgramFolder() / "data";

    // Signals are taken by this thread only (sigwait below), never by a request thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Once, before any request thread (its own threads keep the signal mask above).
    if (!qv::server::StartImaging()) std::cerr << "图片组件无法启动：上传的图片将没有缩略图。\n";

    qv::server::ServerApp app;
    if (qv::Status s = app.start(options); !s) {
        std::cerr << "服务器无法启动：" << s.message() << "\n";
        return 1;
    }
    for (const auto& n : app.notices()) std::cout << n << "\n";
    std::cout << "数据文件夹：" << app.dataDir().string() << "\n";
    std::cout << "listening on " << options.host << ":" << app.port() << std::endl;

    int sig = 0;
    sigwait(&stopSignals, &sig);
    std::cout << "正在停止服务器……" << std::endl;
    app.stop();
    return 0;
}
