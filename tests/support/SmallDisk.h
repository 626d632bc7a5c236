#pragma once

#include <QString>

#include <optional>

// A real file system of a few hundred kilobytes that a test fills, mounts
// read-only and gives room again: a tmpfs, mounted in a mount namespace of the
// test process's own, so that nothing of it shows outside the process or
// outlives it. Root makes the namespace itself; another user makes it through
// a user namespace of its own, where the kernel allows that.
class SmallDisk
{
public:
    // First thing in main(), before any thread exists (a user namespace takes
    // a process of one thread only). Remembers why it failed, if it did.
    static void enterPrivateMounts();
    // Why no small disk can be made in this process; none when one can.
    static std::optional<QString> unavailable();

    // Mounted over the (empty) folder; see mounted().
    SmallDisk(const QString& folder, qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Why the mount failed; none when it stands.
    std::optional<QString> problem() const { return m_problem; }

    // Writes a file that takes every free block; true once a write met a full disk.
    bool fill();
    // Removes what fill() wrote.
    bool makeRoom();
    // Mounts the same file system read-only, or writable again; files stay.
    bool setReadOnly(bool readOnly);

private:
    QString m_folder;
    std::optional<QString> m_problem;
};

// main() for a test that makes small disks, with the application object it
// needs (QCoreApplication, or QApplication for widgets): the private mounts
// come first, before any thread exists.
#define QUILLOMARCH_SMALL_DISK_TEST_MAIN(TestObject, Application)                                            \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        SmallDisk::enterPrivateMounts();                                                                     \
        TestEnvironment::setUp();                                                                            \
        Application app(argc, argv);                                                                         \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
