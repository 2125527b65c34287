// Writes seed inputs for fuzz_ini: INI files as the INI class writes them and as people
// and other programs write them: comments, blank lines, names in any case and with
// blanks around them, quoted values, a section repeated, keys before any section, a
// byte-order mark, line ends CR LF, LF and CR alone, and lines the reader must pass by;
// and first lines that fuzz_ini turns into names Windows-1252 cannot hold.
#include "SeedFolder.h"

#include <QByteArray>

int main(int argc, char **argv)
{
    SeedFolder seeds;
    if (!seeds.open(argc, argv))
        return 2;
    const QByteArray texts[] = {
        "; Vellora\r\n[Cards]\r\nFont=Times New Roman\r\nCopies=2\r\n\r\n[Printer]\r\nQueue=front\r\n",
        "[ Cards ]\r\n  Font  =  Arial  \r\nQuoted=\"  blanks  \"\r\nSingle='x'\r\nEmpty=\r\n",
        "orphan=1\r\n[A]\r\nx=1\r\n[a]\r\ny=2\r\n[B]\r\nX=3\r\nx=4\r\n",
        "\xEF\xBB\xBF[First]\r\nk=v\r\n[Second]\r\nn=0x1F\r\nm=-12 copies\r\n",
        "[Unix]\nk=v\n[Mac]\rk=v\r[Mixed]\r\nk=v\n",
        "[Odd\r\n=no key\r\nno value\r\n[]\r\nk==v=\r\n;k=v\r\n[Ok]junk\r\nk=\"\"\"\r\n",
        "[Pri\xe8res]\r\nTitre=Pri\xe8re du soir\r\nEuro=\x80 5\r\n",
        "\x80mega\nSt\x81p \x84\n[A]\r\nk=v\r\n",
    };
    for (const QByteArray &t : texts)
        seeds.put(t);
    return seeds.result();
}
