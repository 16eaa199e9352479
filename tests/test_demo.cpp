// The bundled demo module: its whole report, and the channel roles it was composed for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "analysis/analysis.h"
#include "module/module.h"
#include "analysed.h"

namespace {

std::string demo_report()
{
    char reason[512];
    MODULE *mod = module_read(SIVREL_DEMO_MODULE, reason, sizeof reason);
    EXPECT_NE(mod, nullptr) << reason;
    if (!mod)
        return "";
    testing::internal::CaptureStdout();
    module_print_dump(mod);
    analyse(mod, "quorvela2.mod");
    module_free(mod);
    return testing::internal::GetCapturedStdout();
}

std::string file_text(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// The reviewed report of the demo. When the demo changes on purpose, copy the
// actual text written beside the test binary over the reviewed file and
// review the diff before committing it.
TEST(Demo, ReportMatchesTheReviewedText)
{
    std::string actual = demo_report();
    std::string expected = file_text(SIVREL_DEMO_REPORT);
    if (actual != expected) {
        std::ofstream("quorvela2.actual.txt", std::ios::binary) << actual;
        FAIL() << "the demo's report differs from " << SIVREL_DEMO_REPORT
               << "; the actual text is in quorvela2.actual.txt in the test's directory";
    }
}

TEST(Demo, AnalysisFindsTheComposedRoles)
{
    demo_report();
    EXPECT_EQ(channel_roles.bass, 0);
    EXPECT_EQ(channel_roles.drum, 1);
    EXPECT_EQ(channel_roles.arpeggio, 2);
    EXPECT_EQ(channel_roles.melody, 3);
}
