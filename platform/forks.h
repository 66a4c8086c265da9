// What a child forked from this process does before anything else runs in
// it. SDL shows a message box from a child it forks itself; that child must
// neither keep the single-instance lock nor outlive the program.
#pragma once

namespace plat {

// Every child forked from now on closes fd first thing, until
// keepInForkedChildren(fd). Up to eight descriptors at once (the program
// names one); further ones stay open in children.
void closeInForkedChildren(int fd);
void keepInForkedChildren(int fd);

// Every child forked from now on is killed when the thread that forked it
// ends (for a message box, the program: the box is modal). Set up once;
// later calls do nothing.
void endForkedChildrenWithProgram();

}  // namespace plat
