// The help pages.
#include "desktop/HelpText.h"

namespace korax::desktop {

// Holds the help as a constant table in which each entry pairs a page title with its whole body.
// Adjacent string literals are joined with nothing between them, so each piece must carry its own
// trailing blank or \n, or two words run together. A blank line (\n\n) parts paragraphs, while a
// single \n ends an option example or an FAQ question. The bound is kHelpPageCount: an extra entry
// does not compile, but a missing one leaves an empty last page without an error. Nothing here
// ties the wording to the program, so stated limits, file extensions and exit codes must be
// updated by hand.
const THelpPage kHelpPages[kHelpPageCount] = {
    {"Introduction",
     "KORAX assembles one source file, with the files it includes, into the program memory of "
     "the selected device.\n\n"
     "Name the source file, choose the options, and press Assemble. A progress window shows "
     "what is being done and, at the end, the number of errors, warnings and messages and the "
     "lines assembled. Pressing OK there ends the program.\n\n"
     "The output files are written beside the source and named after it: the error file "
     "(.ERR), the listing (.LST), the cross-reference file (.XRF), the debug file (.COD) and, "
     "after an assembly without errors, the hex file (.HEX)."},
    {"Selecting a File",
     "Type the name of the source file into Source File Name, or press Browse to pick it. A "
     "name without a directory is looked for in the current directory; a name without an "
     "extension is also tried with \".ASM\".\n\n"
     "Sources may be opened from a file manager with KORAX, or given on the command line "
     "(korax-gui prog.asm): the assembly then starts at once with the default options and the "
     "main window is not shown."},
    {"Setting Options",
     "Radix, Warning Level, Hex Output and Macro Expansion override what the source sets with "
     "its directives; Default leaves the source in charge.\n\n"
     "Case Sensitive: symbols that differ only in case are different symbols. When it is off, "
     "source lines are read in upper case outside quotes.\n\n"
     "Generated Files: the error file, the listing, the cross-reference file and an object "
     "file instead of a hex file. While Object File is checked the hex format does not "
     "matter and is shown in grey.\n\n"
     "Extended Mode turns on the extended instruction set of the enhanced 16-bit devices that "
     "have it.\n\n"
     "Processor overrides the PROCESSOR directive of the source. Pick a device from the list "
     "or type its name.\n\n"
     "Tab Size sets how many columns a tab stands for when source lines are read.\n\n"
     "With Save Settings on Exit checked, all of these are kept in QUIBEL.INI and come back "
     "the next time."},
    {"Extra Options",
     "Extra Options are added to the end of the command line and apply after the settings of "
     "the window, so they override them. Each option starts with / and is separated from the "
     "next by a blank, for example:\n\n"
     "  /dDEBUG=1     define a text substitution (at most five)\n"
     "  /q            quiet: the progress window closes by itself\n"
     "  /e=my.err     write the error file under another name\n"
     "  /i=incs       look for include files also in the directory incs\n"
     "  /aINHX16      a hex format the Hex Output group does not offer\n\n"
     "A name with blanks is written in double quotes: /l=\"my list.lst\"."},
    {"Assemble",
     "Assemble hides the main window and runs the assembly with the progress window. Cancel "
     "stops the assembly after the line being processed.\n\n"
     "At the end the window shows the counts and the outcome: \"Assembly Successful.\" on a "
     "green bar, or \"Errors Found.\", \"Assembler Error.\" or \"User Abort.\" on a red one. "
     "Errors in the source are listed in the error file and in the listing, each with its "
     "number, file and line.\n\n"
     "The program exits with code 0 after a successful assembly and 1 otherwise."},
    {"Exit",
     "Exit ends the program without assembling. Closing the window does the same. When Save "
     "Settings on Exit is checked, the settings are saved first."},
    {"FAQ",
     "Why is there no hex file?\n"
     "The hex file is written only after an assembly without errors. Look in the error file "
     "(.ERR) for what went wrong.\n\n"
     "Why does the run stop with \"Assembler Error.\"?\n"
     "An option could not be used or a file could not be opened or created. The message shown "
     "before names the option or the file.\n\n"
     "Where are my settings kept?\n"
     "In QUIBEL.INI in the program's directory, or in ~/.config/korax/QUIBEL.INI when that "
     "directory cannot be written.\n\n"
     "How do I select a processor that is not in the list?\n"
     "Only listed devices can be chosen in the window. Others can be named with the PROCESSOR "
     "directive in the source, or with /p in Extra Options."},
};

}  // namespace korax::desktop
