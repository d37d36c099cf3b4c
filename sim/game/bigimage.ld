/* The big stand-in's own sections, after the code of the C runtime and the stand-in: 64 MiB of
   filler code, uninitialised in the file, then the game code that holds the signatures. */
SECTIONS {
  .bigcode BLOCK(__section_alignment__) (NOLOAD) : { *(.bigcode) }
  .gamecode BLOCK(__section_alignment__) : { *(.gamecode) }
}
INSERT AFTER .text;
