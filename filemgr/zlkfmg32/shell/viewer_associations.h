// The viewer a fresh root's View starts on common text files: WIN.INI's [Extensions] gets an
// association for each of them, naming a program that exists on this machine.
#pragma once

#include <string>
#include <string_view>

// The program the defaults name, found in a ":"-separated list of directories: the desktop's
// opener where it is installed, else a plain X viewer of a text file; its command without the
// file (the association adds "^.ext"). Empty when neither is there.
std::string DefaultViewerCommand(std::string_view directories);

// Writes the defaults while WIN.INI's [Extensions] holds no association (a fresh root); one
// the user has keeps the section as it is. The number of associations written.
int AddDefaultViewerAssociations(void);
