#pragma once
// Points the Linux registry file at a scratch configuration folder for one
// test ($XDG_CONFIG_HOME), and puts the old setting back afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/com/Registry.h"
#include "tests/platform/TempDir.h"

namespace orv::test {

class ScratchRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        m_old = old ? std::optional<std::string>(old) : std::nullopt;
        setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
    }
    void TearDown() override {
        if (m_old) setenv("XDG_CONFIG_HOME", m_old->c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
    }
    std::string FileText() const {
        std::ifstream in(reg::RegistryFilePath());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    TempDir dir;

private:
    std::optional<std::string> m_old;
};

}  // namespace orv::test
