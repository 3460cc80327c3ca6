/*
 * Keeps named secrets in one JSON file or in the desktop secret service reached through
 * QtKeychain. OpenSecretStore sends a probe read and picks the service if it answers, the file
 * otherwise. The file store holds the whole set in values_, loaded on first use, and a change
 * rewrites the file or, when nothing is left, removes it. The service-backed store owns a file
 * store as well: it reads it when the service has no entry, and clears a key there after a
 * successful write or on removal. RunJob turns the asynchronous keychain jobs into blocking calls
 * by running a local event loop.
 */
#include "mirvo/platform/qt/SecretStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QString>
#include <QTimer>

#include "mirvo/platform/Json.h"

#include <qt6keychain/keychain.h>

namespace mirvo::qt {

namespace {

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

std::string Errno(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// The folder that Save syncs after the rename: "a.json" gives ".", "/a.json" gives "/" and
// "/x/a.json" gives "/x".
std::string FolderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

// ---- File

bool FileSecretStore::Load(std::string* error) {
    // After one successful load the file is not read again, so a change made by another process
    // stays unseen and the next Save overwrites it. A failed load leaves the flag unset, and the
    // next call tries again.
    if (loaded_) return true;
    values_.clear();
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
    int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        // A missing file means no secrets yet, which is also the state Save leaves behind when the
        // last value goes.
        if (errno == ENOENT) {
            loaded_ = true;
            return true;
        }
        SetError(error, Errno("cannot open the secrets file " + path_));
        return false;
    }
    struct stat st {};
    // Group or other bits trigger this: 0644 & 077 is 044, so the mode goes back to 0600. The load
    // goes on even if the change is refused.
    if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) ::fchmod(fd, S_IRUSR | S_IWUSR);  // tighten
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    if (n < 0) {
        SetError(error, Errno("cannot read the secrets file " + path_));
        return false;
    }
    // Failing here also protects the file: Write and Remove stop when Load fails, so Save cannot
    // replace unreadable content with a nearly empty set.
    auto doc = json::Parse(text);
    if (!doc || !doc->is_object()) {
        SetError(error, "the secrets file " + path_ + " is damaged");
        return false;
    }
    // Values that are not strings are skipped, and the next Save therefore drops them from the
    // file.
    for (auto& [k, v] : doc->items())
        if (v.is_string()) values_[k] = v.get<std::string>();
    loaded_ = true;
    return true;
}

// Writes all of values_ to a new file and renames it over the old one, so a reader finds either
// the old content or the new. When it returns false after a write error, the old file is still in
// place.
bool FileSecretStore::Save(std::string* error) {
    const std::string folder = FolderOf(path_);
    if (values_.empty()) {
        if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
            SetError(error, Errno("cannot remove the secrets file " + path_));
            return false;
        }
        return true;
    }
    Json doc = Json::object();
    for (const auto& [k, v] : values_) doc[k] = v;
    const std::string text = json::Dump(doc);

    // The temporary file sits in the same folder because a rename replaces its target in one step
    // only within one file system. mkstemp fills in the X letters in place, so tmpl then holds the
    // real name.
    std::string tmpl = path_ + ".tmp-XXXXXX";
    int fd = ::mkstemp(tmpl.data());  // mode 0600, created exclusively
    if (fd < 0) {
        SetError(error, Errno("cannot create a file in " + folder));
        return false;
    }
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    bool ok = true;
    std::size_t done = 0;
    // One write may take only part of the text: if 4096 of 5000 bytes are taken, the next round
    // sends the other 904. A call interrupted by a signal is simply repeated.
    while (ok && done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(n);
    }
    // The data has to be on disk before the rename, or a crash could leave the final name pointing
    // at an incomplete file.
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (!ok || ::rename(tmpl.c_str(), path_.c_str()) != 0) {
        SetError(error, Errno("cannot write the secrets file " + path_));
        ::unlink(tmpl.c_str());
        return false;
    }
    // The rename itself is a change to the folder, so the folder is synced too. The new file is
    // already in place by now, so trouble here does not turn the save into a failure.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// Two cases give nullopt: a failed load, which sets the error, and an unknown key, which leaves it
// alone. SqliteSettingsStore::ReadSecret relies on that difference.
std::optional<std::string> FileSecretStore::Read(std::string_view key, std::string* error) {
    if (!Load(error)) return std::nullopt;
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

bool FileSecretStore::Write(std::string_view key, std::string_view value, std::string* error) {
    if (!Load(error)) return false;
    // The copy puts memory back in step with the unchanged file when Save fails.
    auto old = values_;
    values_[std::string(key)] = std::string(value);
    if (Save(error)) return true;
    values_ = std::move(old);
    return false;
}

bool FileSecretStore::Remove(std::string_view key, std::string* error) {
    if (!Load(error)) return false;
    auto it = values_.find(key);
    // Removing a key that is not there succeeds without touching the file.
    if (it == values_.end()) return true;
    auto old = values_;
    values_.erase(it);
    if (Save(error)) return true;
    values_ = std::move(old);
    return false;
}

// ---- Desktop secret service

namespace {

// Runs a keychain job to its end, or gives up after `timeoutMs`. True with `result` on completion.
// The handler's context is the local loop, so a job that answers after the time-out touches nothing here.
bool RunJob(QKeychain::Job* job, int timeoutMs, QKeychain::Error* result, QString* message,
            const std::function<void(QKeychain::Job*)>& onFinished = {}) {
    QEventLoop loop;
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* j) {
        finished = true;
        *result = j->error();
        *message = j->errorString();
        // The callback has to take what it needs from the job now: the callers set auto-delete, so
        // the job may be gone once RunJob returns.
        if (onFinished) onFinished(j);
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    // A job may finish inside start(). The quit() would then come before exec() and have no
    // effect, and the loop would run until the time-out. User input is held back while waiting, so
    // a click cannot re-enter the calling code.
    if (!finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished) QObject::disconnect(job, nullptr, &loop, nullptr);
    return finished;
}

class KeychainSecretStore : public SecretStore {
  public:
    KeychainSecretStore(QString service, std::unique_ptr<FileSecretStore> file, int timeoutMs)
        : service_(std::move(service)), file_(std::move(file)), timeoutMs_(timeoutMs) {}

    std::optional<std::string> Read(std::string_view key, std::string* error) override {
        auto* job = new QKeychain::ReadPasswordJob(service_);
        job->setAutoDelete(true);
        job->setKey(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())));
        QKeychain::Error result = QKeychain::OtherError;
        QString message;
        QByteArray data;
        auto keep = [&data](QKeychain::Job* j) {
            data = static_cast<QKeychain::ReadPasswordJob*>(j)->binaryData();
        };
        if (!RunJob(job, timeoutMs_, &result, &message, keep)) {
            SetError(error, "the desktop secret service did not answer");
            return std::nullopt;
        }
        if (result == QKeychain::NoError) return data.toStdString();
        // Only a plain "not found" leads to the file. With other errors the service may still hold
        // a newer value, so the file's copy is not offered in its place.
        if (result != QKeychain::EntryNotFound) {
            SetError(error, "desktop secret service: " + message.toStdString());
            return std::nullopt;
        }
        // Written while no secret service was running.
        return file_->Read(key, error);
    }

    // A failed write is returned to the caller and is not redirected to the file, which keeps what
    // it had.
    bool Write(std::string_view key, std::string_view value, std::string* error) override {
        auto* job = new QKeychain::WritePasswordJob(service_);
        job->setAutoDelete(true);
        job->setKey(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())));
        job->setBinaryData(QByteArray(value.data(), static_cast<qsizetype>(value.size())));
        QKeychain::Error result = QKeychain::OtherError;
        QString message;
        if (!RunJob(job, timeoutMs_, &result, &message)) {
            SetError(error, "the desktop secret service did not answer");
            return false;
        }
        if (result != QKeychain::NoError) {
            SetError(error, "desktop secret service: " + message.toStdString());
            return false;
        }
        file_->Remove(key, nullptr);  // no stale copy in the file
        return true;
    }

    bool Remove(std::string_view key, std::string* error) override {
        auto* job = new QKeychain::DeletePasswordJob(service_);
        job->setAutoDelete(true);
        job->setKey(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())));
        QKeychain::Error result = QKeychain::OtherError;
        QString message;
        bool answered = RunJob(job, timeoutMs_, &result, &message);
        // Done even if the service gave no answer: a copy left in the file would come back through
        // Read as soon as the service says "not found".
        bool fileOk = file_->Remove(key, error);
        if (!answered) {
            SetError(error, "the desktop secret service did not answer");
            return false;
        }
        if (result != QKeychain::NoError && result != QKeychain::EntryNotFound) {
            SetError(error, "desktop secret service: " + message.toStdString());
            return false;
        }
        return fileOk;
    }

    std::string Describe() const override { return "desktop secret service"; }

  private:
    QString service_;
    std::unique_ptr<FileSecretStore> file_;
    int timeoutMs_;
};

}  // namespace

// The file store is the result when there is no QCoreApplication to run an event loop, when the
// probe times out, or when it ends in another error. The probe's time-out also becomes the limit
// for each later job.
std::unique_ptr<SecretStore> OpenSecretStore(const std::string& fallbackFile, const std::string& serviceName,
                                             int probeTimeoutMs) {
    auto file = std::make_unique<FileSecretStore>(fallbackFile);
    if (QCoreApplication::instance()) {
        // Probe: a read of a key that is never written answers "not found" when a service is running.
        auto* job = new QKeychain::ReadPasswordJob(QString::fromStdString(serviceName));
        job->setAutoDelete(true);
        job->setKey(QStringLiteral("probe"));
        QKeychain::Error result = QKeychain::OtherError;
        QString message;
        if (RunJob(job, probeTimeoutMs, &result, &message) &&
            (result == QKeychain::NoError || result == QKeychain::EntryNotFound)) {
            return std::make_unique<KeychainSecretStore>(QString::fromStdString(serviceName), std::move(file),
                                                         probeTimeoutMs);
        }
    }
    return file;
}

}  // namespace mirvo::qt
