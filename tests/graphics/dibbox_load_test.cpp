// The engine's loaders: surfaces, named images, image packs and animation files.
#include <gtest/gtest.h>

#include "graphics/dibbox.h"
#include "graphics/tmbf.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "tools/balwriter.h"
#include "tools/imagerecord.h"
#include "tools/mbfwriter.h"
#include "tools/scratch.h"

namespace {

// Builds one picture record in memory, blank except for the first byte of pixel (0, 0), so a
// loaded unit can be recognised by that single byte and its position by x and y.
std::vector<std::uint8_t> bmRecord(int width, int height, std::int16_t x, std::int16_t y, std::uint8_t blue) {
    tools::RecordPicture picture = tools::RecordPicture::blank(width, height, 24);
    picture.X = x;
    picture.Y = y;
    *picture.pixel(0, 0) = blue;
    plat::ByteWriter out;
    tools::writeBM(out, picture);
    return out.take();
}

class DIBBoxLoad : public ::testing::Test {
protected:
    // Writes the bytes to a scratch file and reopens it, so the loaders under test read through a
    // real handle.
    plat::File open(std::string_view name, std::span<const std::uint8_t> data) {
        return plat::File::openReadReal(dir.write(name, data));
    }
    tools::ScratchDir dir;
    TDIBBox box;
};

TEST_F(DIBBoxLoad, SurfacesKeepTheirRecordPositionAndTheHandleOpen) {
    const auto record = bmRecord(6, 4, -10, 20, 0x42);
    plat::File file = open("pic.bm", record);
    TDIBUnit* unit = box.LoadSurface(file, "Bg");
    ASSERT_EQ(box.Surfaces.size(), 1u);
    EXPECT_EQ(unit->Name, "Bg");
    EXPECT_EQ(unit->Width, 6);
    EXPECT_EQ(unit->X, -10);
    EXPECT_EQ(unit->Y, 20);
    EXPECT_EQ(unit->ScanLine(0)[0], 0x42);
    // The caller still owns the handle after LoadSurface; LoadNamedImage, below, closes the one it
    // is given.
    EXPECT_TRUE(file.valid());

    plat::File sized = open("pic2.bm", record);
    EXPECT_EQ(box.LoadSurfaceSized(sized, static_cast<int>(record.size()), "Ev")->Height, 4);
    // An unreadable record still gives a unit, of width 0.
    const std::uint8_t junk[] = {'X', 'Y', 0, 0};
    plat::File bad = open("bad.bm", junk);
    EXPECT_EQ(box.LoadSurface(bad, "Bad")->Width, 0);
    // The unreadable record was added to the list too, so a caller must test Width, not the
    // pointer, to detect a failed load.
    EXPECT_EQ(box.Surfaces.size(), 3u);
}

TEST_F(DIBBoxLoad, NamedImagesAreUpperCasedAndFoundWithoutCase) {
    const std::string path = dir.write("MainWin.bmp", bmRecord(4, 2, 30, 40, 1));
    TDIBUnit* image = box.LoadNamedImageFile(path);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Name, "MAINWIN.BMP");
    // The record held 30, 40, but a named image starts at 0, 0: this path drops the position that
    // LoadSurface keeps.
    EXPECT_EQ(image->X, 0);
    EXPECT_EQ(image->Y, 0);
    EXPECT_EQ(box.FindImage("mainwin.bmp"), image);
    EXPECT_EQ(box.FindImage("other.bmp"), nullptr);
    EXPECT_EQ(box.LoadNamedImageFile(dir.file("missing.bmp")), nullptr);

    plat::File file = open("frame.bm", bmRecord(2, 2, 0, 0, 2));
    // "Frameツa.bmp": the double-byte character's trail byte is 'c' and stays.
    TDIBUnit* frame = box.LoadNamedImage(file, "Frame\x83\x63" "a.bmp");
    // Upper-casing byte by byte would turn the trail byte 0x63 into 0x43 and change the character.
    // The literal is split because the A that follows is a hex digit and would be read as part of
    // the escape.
    EXPECT_EQ(frame->Name, "FRAME\x83\x63" "A.BMP");
    EXPECT_FALSE(file.valid());  // the loader closed it
    EXPECT_EQ(box.Images.size(), 2u);
    box.FreeImages();
    EXPECT_TRUE(box.Images.empty());
}

TEST_F(DIBBoxLoad, PacksAreNamedAfterTheFilePartAndFreed) {
    tools::MbfWriter writer;
    writer.add("ok", bmRecord(3, 3, 0, 0, 9));
    const auto pack = writer.build();
    const std::string path = dir.write("menu.mbf", pack);
    plat::File file = plat::File::openReadReal(path);
    TMBF* mbf = box.LoadMbf(path, file, "Data\\SysMenu.mbf");
    ASSERT_NE(mbf, nullptr);
    // The name comes from the third argument, cut after the backslash with its case kept, not from
    // the path on disk, so menu.mbf is not found below.
    EXPECT_EQ(mbf->Name, "SysMenu.mbf");
    EXPECT_EQ(mbf->Count(), 1);
    EXPECT_EQ(box.FindMbf("SYSMENU.MBF"), mbf);
    EXPECT_EQ(box.FindMbf("menu.mbf"), nullptr);
    TMBF stranger;
    // stranger is a local that the box never listed, so FreeMbf has to leave it alone; deleting it
    // would be undefined behaviour.
    box.FreeMbf(&stranger);
    EXPECT_EQ(box.Mbfs.size(), 1u);
    box.FreeMbf(mbf);
    EXPECT_TRUE(box.Mbfs.empty());
}

TEST_F(DIBBoxLoad, AnimationFilesHoldTheCreatorsReference) {
    const auto bal = tools::writeBal(tools::writeAnmTable(4, {}, {}), tools::writeDbBank(1, {}));
    plat::File file = open("cursor.bal", bal);
    TBal* loaded = box.LoadBal(file, "CURSOR");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Name, "CURSOR");
    EXPECT_EQ(loaded->RefCount, 1);
    EXPECT_EQ(box.FindBal("cursor"), loaded);
    EXPECT_EQ(box.FindBal("other"), nullptr);
    TBalRef running = TBalRef::share(loaded);  // as a running animation does
    EXPECT_EQ(loaded->RefCount, 2);
}

}  // namespace
