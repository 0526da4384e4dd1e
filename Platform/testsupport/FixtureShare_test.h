// The share of the fixture movies that tests walking all of them take.
#pragma once

#include <string>

namespace vex::test {

// Tests that walk every fixture movie take one movie in FixtureShare() in the
// default run: VEX_FIXTURE_SHARE, 4 when unset (1 takes them all, as the
// sweep-full entries of such tests do). The movies are those the fixture sweep
// takes at that share (Vexorin/sweep-fixtures.sh): within each kind (the first
// two folders below the fixtures), every Nth in path order from an offset
// that moves on by one from kind to kind, and one at least of every kind.
unsigned FixtureShare();
// Whether a movie (its full path, as Fixture gives it) is in the share.
bool InFixtureShare(const std::string& path);

}  // namespace vex::test
