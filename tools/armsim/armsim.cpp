#include "armsim.h"

#include "framesplitter.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int kReadChunk = 4096;
// How long the thread leaves a master that reports hang-up alone before looking again.
constexpr int kHangupBackoffMs = 20;
constexpr int kVanishWaitMs = 2000;
// Flood bytes reach the monitor gathered over this long, with the first few of them shown.
constexpr qint64 kFloodReportUs = 100 * 1000;
constexpr int kFloodBytesShown = 16;

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

QString errnoText(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(strerror(errno)));
}

QString linkTarget(const QString &link)
{
    char buf[4096];
    const ssize_t n = ::readlink(QFile::encodeName(link).constData(), buf, sizeof buf - 1);
    if (n < 0)
        return {};
    return QFile::decodeName(QByteArray(buf, int(n)));
}

} // namespace

struct ArmSim::Private {
    struct Pending {
        qint64 dueUs = 0;
        QByteArray bytes;
        int written = 0;
    };

    explicit Private(const Options &o) : options(o), board(o.servoType, ArmSim::nowUs()) {}

    void run();
    void wake();
    bool openDevice(QString *error);
    bool makeLink(QString *error);
    void removeLink();
    void closeDevice();
    void release();
    // Runs `f` on the board brought up to now, under the lock.
    template <typename F>
    auto atNow(F f)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const qint64 now = ArmSim::nowUs();
        board.advance(now);
        return f(board, now);
    }
    void readIncoming(qint64 now);
    bool lockLink(QString *error);
    void unlockLink();
    // How the board's end of the terminal stands now: hang-up while no host has the port
    // open, input waiting.
    short lineState() const;
    void hostLetGo(qint64 now);
    void reportFlood(qint64 now, bool force);
    // Opens the terminal's host end for a moment: to set its line up before any host
    // comes, and to throw away what a host that left did not read.
    bool touchPort(bool flushInput, QString *error = nullptr);
    void takeFrames(qint64 now);
    void takeStray(const QByteArray &stray, qint64 now);
    void onFrame(const QByteArray &frame, qint64 now);
    void pump(qint64 now);
    qint64 nextByteUs() const;
    void writeFlood();
    void logLine(const ReceivedFrame &f);
    void tell(Traffic::Kind kind, qint64 usec, const QByteArray &bytes, const QString &problem = {},
              const QString &note = {});
    // Done with the reply at the front of the line, however much of it went out.
    void finishReply(qint64 usec);

    const Options options;
    TrafficListener listener; // set before the thread starts, then only read

    // Fixed once started.
    QString device;
    bool linkMade = false;
    int wakeRead = -1;
    int wakeWrite = -1;
    std::thread thread;

    std::atomic<bool> stopping{false};
    std::atomic<bool> vanishRequested{false};
    std::atomic<int> fault{int(ArmFault::None)};
    // Held over each burst of flood bytes, so that once the fault has changed no burst
    // begun under the old one is still to reach the line.
    std::mutex floodMutex;
    std::atomic<int> lateMs{kDefaultLateMs};

    // Guarded by mutex.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    ArmBoard board;
    QList<ReceivedFrame> frames; // kept only with Options::keepHistory
    QByteArray garbage;          // likewise
    int framesSeen = 0;          // since the last clearFrames()
    bool vanished = false;
    bool hostPresent = false;
    bool hostLeaving = false; // what a host that left sent and was due is being dealt with

    // The thread's own (and start()'s, before the thread exists).
    int master = -1;
    int linkLock = -1;
    QByteArray floodShown;
    qint64 floodBytes = 0;
    qint64 floodSinceUs = 0;
    FrameSplitter splitter;
    qint64 lastRxUs = 0;
    std::deque<Pending> pending;
    qint64 lineFreeUs = 0;
    std::mt19937 rng{0x5EED};
    QFile log;
};

qint64 ArmSim::nowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

ArmSim::ArmSim() : ArmSim(Options{}) {}

ArmSim::ArmSim(Options options) : d(std::make_unique<Private>(options)) {}

ArmSim::~ArmSim()
{
    stop();
}

void ArmSim::setTrafficListener(TrafficListener listener)
{
    if (!d->thread.joinable())
        d->listener = std::move(listener);
}

bool ArmSim::start(QString *error)
{
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        d->release();
        return false;
    };
    if (d->thread.joinable() || d->stopping)
        return fail(QStringLiteral("the simulator was started before"));

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return fail(errnoText("pipe"));
    d->wakeRead = pipeFds[0];
    d->wakeWrite = pipeFds[1];

    QString text;
    if (!d->openDevice(&text))
        return fail(text);
    if (!d->options.linkPath.isEmpty() && !d->makeLink(&text))
        return fail(text);
    if (!d->options.logPath.isEmpty()) {
        d->log.setFileName(d->options.logPath);
        if (!d->log.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            return fail(QStringLiteral("%1: %2").arg(d->options.logPath, d->log.errorString()));
    }

    d->thread = std::thread([this] { d->run(); });
    return true;
}

void ArmSim::stop()
{
    if (!d->thread.joinable())
        return;
    d->stopping = true;
    d->wake();
    d->thread.join();
    d->release();
}

bool ArmSim::Private::openDevice(QString *error)
{
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) {
        *error = errnoText("posix_openpt");
        return false;
    }
    char name[256];
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, name, sizeof name) != 0) {
        *error = errnoText("pseudo-terminal");
        return false;
    }
    device = QFile::decodeName(name);

    // No end of the terminal is held here but the board's: a host that closes the port
    // leaves nobody on it, which the board sees as a hang-up, as a USB serial adapter's
    // driver drops what arrives while no program has the port open.
    if (!touchPort(false, error))
        return false;
    const int flags = ::fcntl(master, F_GETFL);
    if (flags < 0 || ::fcntl(master, F_SETFL, flags | O_NONBLOCK) != 0) {
        *error = errnoText("fcntl");
        return false;
    }
    return true;
}

bool ArmSim::Private::touchPort(bool flushInput, QString *error)
{
    const int slave = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (slave < 0) {
        if (error)
            *error = errnoText("open slave");
        return false;
    }
    bool ok = true;
    if (flushInput) {
        ::tcflush(slave, TCIFLUSH);
    } else {
        termios tio{};
        ok = ::tcgetattr(slave, &tio) == 0;
        if (ok) {
            ::cfmakeraw(&tio);
            ::cfsetispeed(&tio, B9600);
            ::cfsetospeed(&tio, B9600);
            ok = ::tcsetattr(slave, TCSANOW, &tio) == 0;
        }
        if (!ok && error)
            *error = errnoText("terminal settings");
    }
    ::close(slave);
    return ok;
}

short ArmSim::Private::lineState() const
{
    pollfd p{master, POLLIN, 0};
    if (master < 0 || ::poll(&p, 1, 0) < 0)
        return POLLHUP;
    return p.revents;
}

// The link's name is held by a lock on a file beside it for as long as the link serves:
// a second simulator cannot take the name of a live one, while a link that a dead one
// left behind is free to be replaced. A simulator that ends removes the lock file while it
// still holds the lock; one that opened that file just before then would get the lock of a
// file nobody else sees once it is released. So a lock counts only on the file that the
// path names after locking, and is taken again on the new file otherwise.
bool ArmSim::Private::lockLink(QString *error)
{
    const QByteArray lockPath = QFile::encodeName(options.linkPath + QStringLiteral(".lock"));
    for (;;) {
        linkLock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (linkLock < 0) {
            *error = errnoText("lock file");
            return false;
        }
        if (::flock(linkLock, LOCK_EX | LOCK_NB) != 0) {
            const bool busy = errno == EWOULDBLOCK;
            *error = busy ? QStringLiteral("%1 is in use by another simulated arm that is still running")
                                .arg(options.linkPath)
                          : errnoText("lock");
            closeFd(linkLock);
            return false;
        }
        struct stat held{};
        struct stat named{};
        if (::fstat(linkLock, &held) != 0) {
            *error = errnoText("lock file");
            closeFd(linkLock);
            return false;
        }
        if (::stat(lockPath.constData(), &named) == 0 && named.st_dev == held.st_dev
            && named.st_ino == held.st_ino)
            return true;
        closeFd(linkLock);
    }
}

void ArmSim::Private::unlockLink()
{
    if (linkLock < 0)
        return;
    ::unlink(QFile::encodeName(options.linkPath + QStringLiteral(".lock")).constData());
    closeFd(linkLock);
}

bool ArmSim::Private::makeLink(QString *error)
{
    if (!lockLink(error))
        return false;
    const QByteArray link = QFile::encodeName(options.linkPath);
    struct stat st{};
    if (::lstat(link.constData(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            *error = QStringLiteral("%1 exists and is not a symbolic link").arg(options.linkPath);
            return false;
        }
        if (::unlink(link.constData()) != 0) {
            *error = errnoText("unlink");
            return false;
        }
    }
    if (::symlink(QFile::encodeName(device).constData(), link.constData()) != 0) {
        *error = errnoText("symlink");
        return false;
    }
    linkMade = true;
    return true;
}

void ArmSim::Private::removeLink()
{
    // Only our own link: another simulator may have taken the name over since.
    if (linkMade && linkTarget(options.linkPath) == device)
        ::unlink(QFile::encodeName(options.linkPath).constData());
    linkMade = false;
    unlockLink();
}

void ArmSim::Private::closeDevice()
{
    closeFd(master);
}

// Everything start() acquired, whether or not it got that far.
void ArmSim::Private::release()
{
    closeDevice();
    removeLink();
    closeFd(wakeRead);
    closeFd(wakeWrite);
    log.close();
}

void ArmSim::Private::wake()
{
    if (wakeWrite >= 0) {
        const char c = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeWrite, &c, 1);
    }
}

void ArmSim::Private::run()
{
    while (!stopping) {
        qint64 now = ArmSim::nowUs();

        if (vanishRequested && master >= 0) {
            closeDevice();
            removeLink();
            pending.clear();
            std::lock_guard<std::mutex> lock(mutex);
            vanished = true;
            hostPresent = false;
            changed.notify_all();
        }

        const short line = lineState();
        const bool holds = !(line & (POLLHUP | POLLERR | POLLNVAL));
        // A host may also come, write and go again between two looks.
        if (holds != hostPresent || (!holds && (line & POLLIN))) {
            if (!holds) {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    hostLeaving = true;
                }
                hostLetGo(now);
            }
            std::lock_guard<std::mutex> lock(mutex);
            hostPresent = holds;
            hostLeaving = false;
            changed.notify_all();
        }

        if (splitter.hasPartial() && now - lastRxUs >= qint64(kPartialFrameTimeoutMs) * 1000) {
            splitter.dropPartial();
            takeFrames(now);
        }
        if (holds)
            pump(now);
        reportFlood(now, false);

        const bool flooding = ArmFault(fault.load()) == ArmFault::Flood;
        qint64 deadline = -1;
        auto consider = [&](qint64 t) {
            if (t >= 0 && (deadline < 0 || t < deadline))
                deadline = t;
        };
        if (holds)
            consider(nextByteUs());
        if (splitter.hasPartial())
            consider(lastRxUs + qint64(kPartialFrameTimeoutMs) * 1000);
        if (floodBytes > 0)
            consider(floodSinceUs + kFloodReportUs);
        int timeoutMs = -1;
        if (deadline >= 0)
            timeoutMs = int(std::max<qint64>(0, (deadline - now + 999) / 1000));
        // A terminal nobody holds reports hang-up without end: look again now and then
        // for a host that comes.
        if (master >= 0 && !holds && (timeoutMs < 0 || timeoutMs > kHangupBackoffMs))
            timeoutMs = kHangupBackoffMs;

        pollfd fds[2] = {{wakeRead, POLLIN, 0}, {master, 0, 0}};
        nfds_t count = 1;
        if (holds) {
            fds[1].events = short(POLLIN | (flooding ? POLLOUT : 0));
            count = 2;
        }
        const int ready = ::poll(fds, count, timeoutMs);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;

        if (fds[0].revents & POLLIN) {
            char buf[64];
            while (::read(wakeRead, buf, sizeof buf) > 0) {
            }
        }
        if (count < 2 || master < 0)
            continue;
        now = ArmSim::nowUs();
        if (fds[1].revents & POLLIN)
            readIncoming(now);
        if ((fds[1].revents & POLLOUT) && !(fds[1].revents & POLLHUP) && ArmFault(fault.load()) == ArmFault::Flood)
            writeFlood();
    }
    reportFlood(ArmSim::nowUs(), true);
}

// What the host sent before it closed the port still counts; a frame it did not finish,
// the replies still to go and whatever it left unread are gone with it.
void ArmSim::Private::hostLetGo(qint64 now)
{
    char buf[kReadChunk];
    ssize_t n;
    while ((n = ::read(master, buf, sizeof buf)) > 0) {
        lastRxUs = now;
        splitter.feed(QByteArray(buf, int(n)));
        takeFrames(now);
    }
    const QByteArray cut = splitter.takeAll();
    if (!cut.isEmpty()) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (options.keepHistory)
                garbage.append(cut);
        }
        tell(Traffic::Stray, now, cut, {}, QStringLiteral("the host closed the port before the frame's end"));
    }
    while (!pending.empty())
        finishReply(now);
    lineFreeUs = now;
    touchPort(true);
    reportFlood(now, true);
}

void ArmSim::Private::readIncoming(qint64 now)
{
    char buf[kReadChunk];
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0)
        return;
    lastRxUs = now;
    splitter.feed(QByteArray(buf, int(n)));
    takeFrames(now);
}

void ArmSim::Private::takeFrames(qint64 now)
{
    QByteArray frame;
    while (splitter.next(&frame)) {
        takeStray(splitter.takeGarbageBeforeFrame(), now);
        onFrame(frame, now);
    }
    takeStray(splitter.takeGarbage(), now);
}

void ArmSim::Private::takeStray(const QByteArray &stray, qint64 now)
{
    if (stray.isEmpty())
        return;
    if (options.keepHistory) {
        std::lock_guard<std::mutex> lock(mutex);
        garbage.append(stray);
    }
    tell(Traffic::Stray, now, stray);
}

void ArmSim::Private::tell(Traffic::Kind kind, qint64 usec, const QByteArray &bytes, const QString &problem,
                           const QString &note)
{
    if (listener)
        listener(Traffic{kind, usec, bytes, problem, note});
}

void ArmSim::Private::finishReply(qint64 usec)
{
    const Pending &p = pending.front();
    if (p.written > 0)
        tell(Traffic::Replied, usec, p.bytes.left(p.written));
    pending.pop_front();
}

void ArmSim::Private::onFrame(const QByteArray &frame, qint64 now)
{
    ArmBoard::Outcome outcome;
    {
        std::lock_guard<std::mutex> lock(mutex);
        outcome = board.handle(frame, now);
    }
    const ReceivedFrame received{now, frame, outcome.problem, outcome.note};
    // Logged before it becomes visible, so whoever waits for the frame finds its line.
    logLine(received);
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (options.keepHistory)
            frames.append(received);
        ++framesSeen;
    }
    changed.notify_all();
    tell(Traffic::Received, now, frame, outcome.problem, outcome.note);

    const ShapedReply shaped = shapeReply(outcome.reply, ArmFault(fault.load()), lateMs.load(), rng);
    if (!shaped.bytes.isEmpty())
        pending.push_back({now + qint64(kProcessingMs + shaped.extraDelayMs) * 1000, shaped.bytes});
}

qint64 ArmSim::Private::nextByteUs() const
{
    if (pending.empty())
        return -1;
    return std::max(pending.front().dueUs, lineFreeUs) + kByteTimeUs;
}

void ArmSim::Private::pump(qint64 now)
{
    // Byte k of a reply is complete on the line (k + 1) byte times after the reply started.
    while (!pending.empty()) {
        Pending &p = pending.front();
        const qint64 startUs = std::max(p.dueUs, lineFreeUs);
        const qint64 due = std::min<qint64>(p.bytes.size() - p.written, (now - startUs) / kByteTimeUs);
        if (due <= 0)
            return;
        ssize_t written;
        do {
            written = ::write(master, p.bytes.constData() + p.written, size_t(due));
        } while (written < 0 && errno == EINTR);
        if (written <= 0) {
            // Nobody takes the bytes (the host's buffer is full): they are lost, as on a wire.
            finishReply(now);
            lineFreeUs = now;
            continue;
        }
        lineFreeUs = startUs + qint64(written) * kByteTimeUs;
        p.written += int(written);
        // A reply sent whole, or cut short by a full host buffer, is done with.
        if (p.written == p.bytes.size() || written < due)
            finishReply(lineFreeUs);
        else
            return;
    }
}

void ArmSim::Private::writeFlood()
{
    // Unpaced on purpose: the point is to outrun the host's reader.
    std::lock_guard<std::mutex> lock(floodMutex);
    if (ArmFault(fault.load()) != ArmFault::Flood)
        return;
    const QByteArray chunk = floodChunk(rng);
    const ssize_t n = ::write(master, chunk.constData(), size_t(chunk.size()));
    if (n <= 0)
        return;
    const qint64 now = ArmSim::nowUs();
    if (floodBytes == 0)
        floodSinceUs = now;
    if (floodShown.size() < kFloodBytesShown)
        floodShown += chunk.left(std::min<int>(int(n), kFloodBytesShown - floodShown.size()));
    floodBytes += n;
}

void ArmSim::Private::reportFlood(qint64 now, bool force)
{
    if (floodBytes == 0 || (!force && now - floodSinceUs < kFloodReportUs))
        return;
    const QString note = QStringLiteral("%1 flood bytes%2")
                             .arg(floodBytes)
                             .arg(floodBytes > floodShown.size()
                                      ? QStringLiteral(", the first %1 shown").arg(floodShown.size())
                                      : QString());
    tell(Traffic::Flood, now, floodShown, {}, note);
    floodShown.clear();
    floodBytes = 0;
}

void ArmSim::Private::logLine(const ReceivedFrame &f)
{
    if (!log.isOpen() && !options.echo)
        return;
    QByteArray line = QByteArray::number(f.usec) + ' ' + f.bytes.toHex(' ').toUpper();
    if (!f.problem.isEmpty())
        line += " # " + f.problem.toUtf8();
    else if (!f.note.isEmpty())
        line += " ! " + f.note.toUtf8();
    line += '\n';
    if (log.isOpen()) {
        log.write(line);
        log.flush();
    }
    if (options.echo) {
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fflush(stderr);
    }
}

QString ArmSim::devicePath() const
{
    return d->device;
}

QString ArmSim::portPath() const
{
    return d->options.linkPath.isEmpty() ? d->device : d->options.linkPath;
}

void ArmSim::setServoType(int type)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->board.setServoType(type);
}

int ArmSim::servoType() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->board.servoType();
}

void ArmSim::setFault(Fault fault)
{
    {
        std::lock_guard<std::mutex> lock(d->floodMutex);
        d->fault = int(fault);
    }
    d->wake();
}

ArmSim::Fault ArmSim::fault() const
{
    return Fault(d->fault.load());
}

void ArmSim::setLateDelayMs(int ms)
{
    d->lateMs = std::max(0, ms);
}

void ArmSim::vanish()
{
    if (!d->thread.joinable()) {
        d->closeDevice();
        d->removeLink();
        std::lock_guard<std::mutex> lock(d->mutex);
        d->vanished = true;
        return;
    }
    d->vanishRequested = true;
    d->wake();
    std::unique_lock<std::mutex> lock(d->mutex);
    d->changed.wait_for(lock, std::chrono::milliseconds(kVanishWaitMs), [&] { return d->vanished; });
}

bool ArmSim::waitForHost(bool connected, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(d->mutex);
    return d->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [&] { return d->hostPresent == connected && !d->hostLeaving; });
}

bool ArmSim::isVanished() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->vanished;
}

QList<ArmSim::ReceivedFrame> ArmSim::frames() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->frames;
}

void ArmSim::clearFrames()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->frames.clear();
    d->garbage.clear();
    d->framesSeen = 0;
}

bool ArmSim::waitForFrames(int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(d->mutex);
    return d->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [&] { return d->framesSeen >= count; });
}

QByteArray ArmSim::garbageReceived() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->garbage;
}

ArmBoard::Positions ArmSim::positions() const
{
    return d->atNow([](ArmBoard &b, qint64 now) { return b.positions(now); });
}

ArmBoard::Positions ArmSim::targets() const
{
    return d->atNow([](ArmBoard &b, qint64) { return b.targets(); });
}

ArmBoard::Deviations ArmSim::deviations() const
{
    return d->atNow([](ArmBoard &b, qint64) { return b.deviations(); });
}

ArmBoard::StoredGroup ArmSim::storedGroup(int slot) const
{
    return d->atNow([slot](ArmBoard &b, qint64) { return b.storedGroup(slot); });
}

bool ArmSim::isPlaying() const
{
    return d->atNow([](ArmBoard &b, qint64) { return b.isPlaying(); });
}

int ArmSim::playingSlot() const
{
    return d->atNow([](ArmBoard &b, qint64) { return b.playingSlot(); });
}

ArmBoard::Jog ArmSim::jog() const
{
    return d->atNow([](ArmBoard &b, qint64) { return b.jog(); });
}

ArmSim::Snapshot ArmSim::snapshot() const
{
    return d->atNow([this](ArmBoard &b, qint64 now) {
        return Snapshot{now, b.positions(now), b.servoType(), b.isMoving(now), b.playingSlot(), d->vanished};
    });
}
