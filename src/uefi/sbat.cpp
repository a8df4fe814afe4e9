// The application's Secure Boot Advanced Targeting data: the CSV lines of
// the .sbat section, which shim reads before it starts the application as
// its second stage and without which it refuses the application under
// Secure Boot. The first line is the format's own; ours says which
// generation of the program this is. Should a release turn out to let
// Secure Boot be got round, the generation (the second field) goes up by
// one, and the revocation that firmware and shim then carry refuses every
// build of the older generations at once, whoever enrolled them.

extern "C" {

// The section's name, as the PE section table has it, is what shim looks
// for; "used" keeps the otherwise unreferenced array in the link.
[[gnu::used, gnu::section(".sbat")]] extern const char STARFIELD_SBAT[] =
    "sbat,1,SBAT Version,sbat,1,https://github.com/rhboot/shim/blob/main/SBAT.md\n"
    "starfield,1,starfield developers,starfield," STARFIELD_VERSION ",https://starfield.invalid/\n";
}
