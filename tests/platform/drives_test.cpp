// Disc roots from the mount table: only iso9660 and udf, in the table's
// order, with the kernel's escapes decoded.
#include "platform/drives.h"

#include <gtest/gtest.h>

#include "tools/scratch.h"

namespace {

TEST(Drives, DiscMountPointsAreTheIso9660AndUdfLinesInOrder) {
    // The doubled backslashes put the escapes into the table as text: \040 becomes a space and
    // \134 a backslash, while the incomplete \04 stays as it is. Blank and short lines are
    // skipped, and the last line counts without a newline.
    const std::string table =
        "/dev/sda1 / ext4 rw,relatime 0 0\n"
        "/dev/sr1 /media/disc\\040two udf ro 0 0\n"
        "proc /proc proc rw 0 0\n"
        "/dev/sr0 /media/cdrom iso9660 ro,nosuid 0 0\n"
        "\n"
        "short line\n"
        "/dev/loop0 /mnt/back\\134slash iso9660 ro 0 0\n"
        "/dev/sr2 /media/odd\\04 iso9660 ro 0 0";
    EXPECT_EQ(plat::discMountPoints(table),
              (std::vector<std::string> {"/media/disc two", "/media/cdrom", "/mnt/back\\slash", "/media/odd\\04"}));
    EXPECT_TRUE(plat::discMountPoints("").empty());
}

TEST(Drives, TheTableIsReadAtEveryScan) {
    tools::ScratchDir dir;
    const std::string path = dir.file("mounts");
    // Made before the file exists; the same object must find the drives once the table is written.
    plat::MountTableDrives drives(path);
    EXPECT_TRUE(drives.cdRomRoots().empty()) << "no table: no drives";
    const std::string table = "/dev/sr0 /media/cdrom iso9660 ro 0 0\n/dev/sr1 / udf ro 0 0\n";
    dir.write("mounts", std::span(reinterpret_cast<const std::uint8_t*>(table.data()), table.size()));
    // A root ends in one slash: it is added to /media/cdrom, but not doubled for "/".
    EXPECT_EQ(drives.cdRomRoots(), (std::vector<std::string> {"/media/cdrom/", "/"}));
}

TEST(Drives, TheRealMountTableCanBeRead) {
    plat::MountTableDrives drives;
    // A machine without a mounted disc gives an empty list, and the loop then checks nothing.
    for (const std::string& root : drives.cdRomRoots()) EXPECT_EQ(root.back(), '/');
}

}  // namespace
