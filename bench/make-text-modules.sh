#!/bin/sh
# Writes, in the current folder, RES files of big texts of about 1 MB each (for PictureChoiceWidgetFigures):
# a menu of 40,000 commands, 100,000 accelerators, 13,000 strings, HTML pages of paragraphs (with line ends,
# and 120,000 on one line) and of tables, a manifest, rich text, plain text with and without line ends and
# random bytes. Needs x86_64-w64-mingw32-windres and python3.
set -e
python3 - <<'PY'
import random
def write(name, text): open(name, 'w').write(text)
write('menu.rc', '1 MENU\nBEGIN\n' + ''.join('  POPUP "Popup %d"\n  BEGIN\n%s  END\n' % (p, ''.join(
    '    MENUITEM "Item %d.%d", %d\n' % (p, i, 1000 + p * 200 + i) for i in range(200))) for p in range(200)) + 'END\n')
write('accel.rc', '1 ACCELERATORS\nBEGIN\n' + ''.join('  %d, %d, VIRTKEY, CONTROL\n' % (65 + i % 26, 1000 + i)
                                                     for i in range(100000)) + 'END\n')
write('strings.rc', 'STRINGTABLE\nBEGIN\n' + ''.join('  %d, "String number %d with some text"\n' % (i, i)
                                                    for i in range(13000)) + 'END\n')
write('page.html', '<html><body>' + ''.join('<p>Paragraph %d <b>bold</b> <i>it</i> <a href="#x%d">link</a></p>\n'
                                            % (i, i) for i in range(14000)) + '</body></html>')
write('oneline.html', '<html><body>' + '<p>x</p>' * 120000 + '</body></html>')
write('tables.html', '<html><body>' + '<table border=1><tr><td>a</td><td>b</td></tr></table>\n' * 19000 + '</body></html>')
write('manifest.xml', '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">\n'
      + ''.join('<file name="f%d.dll"><comClass clsid="{%08X-0000-0000-0000-000000000000}" threadingModel="Apartment"/></file>\n' % (i, i)
                for i in range(9000)) + '</assembly>\n')
write('text.rtf', '{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n' + ''.join('\\par {\\b Paragraph} %d {\\i in} rtf\n' % i
                                                                         for i in range(28000)) + '}')
write('lines.txt', ''.join('Line %d of a long text resource, with words to wrap.\n' % i for i in range(18000)))
write('oneline.txt', ' '.join('word%d' % i for i in range(100000)))
open('blob.bin', 'wb').write(random.Random(1).randbytes(1000000))
for name, line in [('html', '1 HTML "page.html"'), ('html-oneline', '1 HTML "oneline.html"'),
                   ('html-tables', '1 HTML "tables.html"'), ('manifest', '1 24 "manifest.xml"'),
                   ('rtf', '1 RCDATA "text.rtf"'), ('text', '1 TEXT "lines.txt"'),
                   ('text-oneline', '1 TEXT "oneline.txt"'), ('blob', '1 RCDATA "blob.bin"')]:
    write(name + '.rc', line + '\n')
PY
for rc in menu accel strings html html-oneline html-tables manifest rtf text text-oneline blob; do
  x86_64-w64-mingw32-windres -O res "$rc.rc" -o "$rc.res"
  rm -f "$rc.rc"
done
