/*
 * Runs a cupsd child process from generated configuration files and holds the constructor until
 * the scheduler accepts a connection, ends early or lets 15 seconds pass. A failed start throws
 * nothing, so a test asks Available() before it adds queues. Once ready, the CUPS default server
 * points at this scheduler, and printing code in the same process reaches it without being told. A
 * job then passes through a raw queue to the backend script, which appends it to the file that
 * WaitForFile polls. The default server is shared state, so two schedulers should not be alive at
 * once.
 */
#pragma once
// A private CUPS scheduler for one test: its own configuration in a scratch
// folder, its own port on the loopback, and a backend "korafile:" that
// appends each job to a file, so a raw queue's device is a plain file.
// Available() is false (with the reason) where cupsd cannot run.

#include "TestSupport.h"

#include <cups/cups.h>

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kora::test {

class CupsScheduler {
public:
    CupsScheduler() {
        const char* candidates[] = {"/usr/sbin/cupsd", "/usr/local/sbin/cupsd"};
        std::string cupsd;
        // There is no break, so with both programs present the later candidate is used.
        for (const char* c : candidates)
            if (::access(c, X_OK) == 0) cupsd = c;
        if (cupsd.empty()) {
            m_reason = "cupsd non installato (pacchetto cups-daemon)";
            return;
        }
        m_port = FreePort();
        const std::string root = m_dir.str();
        for (const char* sub :
             {"spool", "cache", "state", "log", "ppd", "bin", "bin/backend", "bin/filter"})
            std::filesystem::create_directories(m_dir.path() / sub);
        // ServerBin points into the scratch folder, so cupsd looks for its helper programs there.
        // The link supplies the system's own daemons, while the backend folder holds nothing but
        // korafile.
        std::filesystem::create_directory_symlink("/usr/lib/cups/daemon",
                                                  m_dir.path() / "bin/daemon");
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the fork. With no authentication and an open policy, the administrative requests of
        // AddRawQueue and RejectJobs need no password.
        std::ofstream(m_dir.file("cupsd.conf"))
            << "Listen 127.0.0.1:" << m_port
            << "\nLogLevel info\nWebInterface No\nDefaultAuthType None\n"
            << "Browsing No\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
            << "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n  "
               "</Limit>\n</Policy>\n";
        std::ofstream(m_dir.file("cups-files.conf"))
            << "ServerRoot " << root << "\nRequestRoot " << root << "/spool\nCacheDir " << root
            << "/cache\nStateDir " << root << "/state\nTempDir " << root << "/spool\nServerBin "
            << root << "/bin\nDataDir /usr/share/cups\nPrintcap " << root << "/printcap\nErrorLog "
            << root << "/log/error_log\nAccessLog " << root << "/log/access_log\nPageLog " << root
            << "/log/page_log\nSandboxing Relaxed\n";
        // CUPS calls a backend without arguments to list devices. For a job it passes five
        // arguments, plus a sixth when the data is in a file; otherwise the data comes on standard
        // input. A DEVICE_URI of korafile:/tmp/out leaves /tmp/out as the target, and later jobs
        // are added after earlier ones.
        const std::string backend = m_dir.file("bin/backend/korafile");
        std::ofstream(backend)
            << "#!/bin/sh\n"
               "if [ $# -eq 0 ]; then echo 'direct korafile \"Unknown\" \"File\"'; exit 0; fi\n"
               "out=${DEVICE_URI#korafile:}\n"
               "if [ -n \"$6\" ]; then cat \"$6\" >> \"$out\"; else cat >> \"$out\"; fi\n";
        // A backend only its owner may run is run as that owner (root in CI).
        ::chmod(backend.c_str(), 0700);
        // The modes are set explicitly so that they do not depend on the umask: other users may
        // enter these folders but not write to them.
        for (const std::string& d :
             {root, root + "/bin", root + "/bin/backend", root + "/bin/filter"})
            ::chmod(d.c_str(), 0755);

        // The -f option keeps cupsd in the foreground, so m_pid remains the scheduler itself. If
        // it went into the background, the started process would end and the loop below would take
        // that for a failed start.
        m_pid = ::fork();
        if (m_pid == 0) {
            const std::string conf = m_dir.file("cupsd.conf");
            const std::string files = m_dir.file("cups-files.conf");
            std::freopen("/dev/null", "w", stdout);
            // Standard error goes to the file that Log() reads, so the scheduler's own message can
            // become part of the reason.
            std::freopen(m_dir.file("log/cupsd.out").c_str(), "w", stderr);
            // The sanitized suites preload the sanitizer runtime for the
            // programs they start; the scheduler and its filters hang with it.
            ::unsetenv("LD_PRELOAD");
            ::execl(cupsd.c_str(), "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr);
            ::_exit(127);
        }
        m_server = "127.0.0.1:" + std::to_string(m_port);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            // With WNOHANG the result is 0 while the child runs and its pid once it has ended,
            // which includes the exit with 127 after a failed exec. The child is reaped here, so
            // m_pid goes back to -1 and the destructor will not signal a number that may have been
            // reused.
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                m_reason = "cupsd non parte in questo ambiente: " + Log();
                return;
            }
            if (Accepts()) {
                ::setenv("CUPS_SERVER", m_server.c_str(), 1);
                // libcups keeps this setting per thread. The environment variable set just above
                // serves other threads and child processes.
                cupsSetServer(m_server.c_str());
                m_ready = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // The process may still be running here, so m_pid keeps its value and the destructor stops
        // it.
        m_reason = "cupsd non risponde sulla porta " + std::to_string(m_port);
    }

    ~CupsScheduler() {
        // The test matters: kill with -1 would signal every process the user is allowed to signal.
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            // The wait is a blocking one, so the scheduler has ended before m_dir is destroyed.
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        cupsSetServer(nullptr);
        ::unsetenv("CUPS_SERVER");
    }

    bool Available() const { return m_ready; }
    const std::string& Reason() const { return m_reason; }
    const std::string& Server() const { return m_server; }

    // A raw queue (no driver) whose device is the file; true when added.
    bool AddRawQueue(const std::string& name, const std::string& file) {
        // This connects to the private port directly, independent of the default server, with a
        // limit of 5000 milliseconds.
        http_t* http = httpConnect2("127.0.0.1", m_port, nullptr, AF_INET, HTTP_ENCRYPTION_NEVER, 1,
                                    5000, nullptr);
        if (!http) return false;
        ipp_t* request = ippNewRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER);
        char uri[512];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                         "/printers/%s", name.c_str());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     cupsUser());
        const std::string device = "korafile:" + file;
        ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, device.c_str());
        // A newly added CUPS queue starts out stopped and refusing jobs. This attribute and the
        // idle state below open it.
        ippAddBoolean(request, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
        ippAddInteger(request, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
        // cupsDoRequest frees the request itself, so only the response is deleted here.
        ippDelete(cupsDoRequest(http, request, "/admin/"));
        // The success codes of IPP, including those with warnings, all lie at or below this value.
        // cupsLastError reports on the latest request, so it is read before any other CUPS call.
        const bool ok = cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE;
        httpClose(http);
        return ok;
    }

    // The queue stops taking jobs, as a printer set to refuse them does.
    bool RejectJobs(const std::string& name) {
        http_t* http = httpConnect2("127.0.0.1", m_port, nullptr, AF_INET, HTTP_ENCRYPTION_NEVER, 1,
                                    5000, nullptr);
        if (!http) return false;
        // Only new jobs are refused; the state of the queue and its device stay as AddRawQueue set
        // them.
        ipp_t* request = ippNewRequest(IPP_OP_CUPS_REJECT_JOBS);
        char uri[512];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                         "/printers/%s", name.c_str());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     cupsUser());
        ippDelete(cupsDoRequest(http, request, "/admin/"));
        const bool ok = cupsLastError() <= IPP_STATUS_OK_EVENTS_COMPLETE;
        httpClose(http);
        return ok;
    }

    // The jobs of the queue that have not ended (pending, held, incoming,
    // processing), after waiting a few seconds for them to end.
    static int UnfinishedJobs(const std::string& queue) {
        int left = 0;
        // Fifty tries 100 milliseconds apart make about five seconds. The result is the count from
        // the last query, so 0 means the wait ended early.
        for (int tries = 0; tries < 50; ++tries) {
            cups_job_t* jobs = nullptr;
            // CUPS_HTTP_DEFAULT leads to the private scheduler only because the constructor set
            // the default server. The 0 asks for the jobs of all users.
            const int count =
                cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
            left = count < 0 ? 0 : count;
            cupsFreeJobs(count, jobs);
            if (left == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return left;
    }

    // Waits until the file holds at least size bytes (the backend runs on its own).
    static std::string WaitForFile(const std::string& file, std::size_t size, int seconds = 15) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        std::string content;
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(file, std::ios::binary);
            content.assign(std::istreambuf_iterator<char>(in), {});
            if (content.size() >= size) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return content;
    }

    // The text is cut to 400 characters to keep the reason short, and is empty when the file
    // cannot be opened.
    std::string Log() const {
        std::ifstream in(m_dir.file("log/cupsd.out"));
        std::string text((std::istreambuf_iterator<char>(in)), {});
        return text.substr(0, 400);
    }

private:
    static int FreePort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose an unused port, which getsockname then reads back. The
        // socket is closed so that cupsd can bind the number.
        address.sin_port = 0;
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        const int port = ntohs(address.sin_port);
        ::close(fd);
        return port;
    }

    // A completed TCP connection is enough; no IPP request is sent.
    bool Accepts() const {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(m_port));
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return ok;
    }

    ScratchDir m_dir;
    int m_port = 0;
    // Positive while there is a child still to be stopped and reaped, otherwise -1.
    pid_t m_pid = -1;
    bool m_ready = false;
    std::string m_reason;
    std::string m_server;
};

} // namespace kora::test
