// The comparison of a run's screenshot with a reference picture in tests/data, shared by the picture
// tests.
//
// The comparison allows small differences per pixel and a few pixels beyond them, so that other Mesa
// versions (rounding, edge rules) pass while a changed picture fails. When the picture changes on
// purpose, refresh the references by running the tests with LW_REFRESH_PICTURES=1:
//   LW_REFRESH_PICTURES=1 ctest --test-dir build/check -R test_picture
// then look at the pictures before committing them.
#pragma once

#include <string>

#include "tests/common/programrun.h"

// Compares the screenshot the run wrote (a name in its folder) with the reference picture (a name
// in tests/data); both must have the size given. With LW_REFRESH_PICTURES set, writes the
// screenshot as the reference instead and skips the test. On a failure the screenshot is kept beside
// the test program as "<reference stem>-failed.tga".
void ExpectMatchesReference(const ProgramRun& run, const std::string& shot, const std::string& reference,
                            int width = ProgramRun::Width, int height = ProgramRun::Height);

// The relative luminance of a colour (sRGB), 0 to 1.
double RelativeLuminance(TgaPicture::Rgb c);
// How far the lighter of two luminances stands out of the darker (1 to 21; 4.5 reads as text).
double ContrastRatio(double a, double b);
