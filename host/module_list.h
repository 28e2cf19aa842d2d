// Adding the module to, and removing it from, the host's module list.
#pragma once

#include <string>

// The sysop commands INSTALL and UNINSTALL (local screen only; end the program).
[[noreturn]] void InstallCommand();
[[noreturn]] void UninstallCommand();

// Appends the entry's two lines, creating the list when missing.
void InstallModule(const std::string& listPath, const std::string& commandLine,
                   const std::string& displayName);
// Removes every line equal to either; the list is replaced in one rename.
void UninstallModule(const std::string& listPath, const std::string& commandLine,
                     const std::string& displayName);
