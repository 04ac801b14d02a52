<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>AboutBox</name>
    <message>
        <source>Product Version: &lt;b&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> x64</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Release</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Qt Version: &lt;b&gt;%1&lt;/b&gt;</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BaseGraphicsApplication</name>
    <message>
        <source>%1/docs/daubery4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Factory Default</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Default</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>The option &quot;-server:&quot; needs a server name.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The option &quot;-clientpid:&quot; needs a process id, not &quot;%1&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no file or folder &quot;%1&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 presets for %2 files: give one for all files or one per file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;-no-ui&quot; needs a preset: -s:&lt;kind&gt;|&lt;category&gt;|&lt;name&gt;, where the kind &quot;factory&quot; names a factory preset and any other a user preset.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The preset argument &quot;%1&quot; is not of the form &lt;kind&gt;|&lt;category&gt;|&lt;name&gt;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read the factory preset &quot;%1&quot; of the category &quot;%2&quot;: it is missing or damaged.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot read the user preset &quot;%1&quot; of the category &quot;%2&quot;: it is missing or damaged.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Usage: daubery [options] [files and folders]

Paints the JPEG and TIFF files named and the JPEG files in the folders named.

  -no-ui                         paint without a window and save over each file
  -s:&lt;kind&gt;|&lt;category&gt;|&lt;name&gt;    the preset: the kind &quot;factory&quot; names a factory
                                 preset, any other a user preset; give one for
                                 all files or one per file
  -f:&lt;path&gt;                      a file, taken as written
  -h, --help                     print this text
  --                             every later argument is a file or folder

Exit codes: 0 when everything was painted and saved, 1 when an image was not,
2 when the command line cannot run.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>These are pipes, sockets or devices, not image files; they were not opened:

%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>factory preset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>user preset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The %1 &quot;%2&quot; of the category &quot;%3&quot; sets &quot;%4&quot; to %5, outside its range %6 to %7.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ImageIO</name>
    <message>
        <source>Unsupported Bit Depth.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot write pixels. Error code: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot initialize encoder. Error code: %1.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PresetRef</name>
    <message>
        <source>Custom</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>%1. All rights reserved. %3 and the %3 logo are trademarks of %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Assertion failed on line %1 in file %2 (function %3).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Continue viewing failed assertions?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Debugger</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> (modified)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Upgraded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to load &apos;%1&apos;: %2
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to load &apos;%1&apos;: Ran out of memory.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to load &apos;%1&apos;. Please verify that it is a valid TIFF image.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to render &apos;%1&apos;: Ran out of memory.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to render &apos;%1&apos;.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to save &apos;%1&apos;: %2
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to save &apos;%1&apos;: Ran out of memory.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to save &apos;%1&apos;. Please verify that it is a valid TIFF image.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A general error occurred at runtime. Please try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Application ran out of memory. Please reduce the size of your image or install more memory. If you are using a 32-bit OS, upgrade to a 64-bit OS.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A general error occurred while starting the application.  Reinstalling may fix the problem.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It is a folder, not an image file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It is a named pipe, not an image file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It is a socket, not an image file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It is a device, not an image file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no such file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Permission denied: this user may not read the file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file cannot be opened: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file is empty.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file is truncated or damaged: its image header cannot be read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It is a PNG file, not a JPEG or TIFF file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It is a JPEG file, not a TIFF file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It is a TIFF file, not a JPEG file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It is not a JPEG or TIFF file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The image has no pixels: its width or height is 0.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StandAloneProgressAbort</name>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Image %1 of %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StandaloneHostAdapter</name>
    <message>
        <source>Unable to load &apos;%1&apos;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to load &apos;%1&apos;: Ran out of memory.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to load &apos;%1&apos;. Please verify that it is a valid TIFF image.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to load &apos;%1&apos;</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StandaloneHostApplication</name>
    <message>
        <source>Cannot process these files, they are in the wrong file format:

%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot process this file, wrong file format:

%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The engine mode of the image editor&apos;s plug-in (&quot;-server:&quot;) is not available in this build.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>General error processing image.  Reinstalling the product may fix the problem. (2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The filter window is not available in this build. To paint files, run the program with -no-ui and a preset: -no-ui &quot;-s:factory|&lt;category&gt;|&lt;name&gt;&quot; &lt;files&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The operation failed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No image files to render were named.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
