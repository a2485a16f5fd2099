#!/usr/bin/env python3
"""The window layouts (.ui) stay one element per line, so that a diff of them reads;
and the layout tool that keeps them so changes nothing GtkBuilder reads."""
import importlib.machinery
import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

TOP = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
TOOL = os.path.join(TOP, "scripts", "format-ui")
UI = os.path.join(TOP, "Resources", "ui")

_loader = importlib.machinery.SourceFileLoader("format_ui", TOOL)
_spec = importlib.util.spec_from_loader("format_ui", _loader)
format_ui = importlib.util.module_from_spec(_spec)
_loader.exec_module(format_ui)


class ResourcesLaidOut(unittest.TestCase):
    def test_every_ui_file_is_laid_out(self):
        names = sorted(n for n in os.listdir(UI) if n.endswith(".ui"))
        self.assertTrue(names, f"no .ui files in {UI}")
        for name in names:
            with self.subTest(file=name):
                with open(os.path.join(UI, name), encoding="utf-8", newline="") as f:
                    text = f.read()
                self.assertEqual(
                    format_ui.format_text(text), text,
                    f"Resources/ui/{name} is not laid out one element per line; "
                    f"run scripts/format-ui Resources/ui/{name}")


class LayoutTool(unittest.TestCase):
    ONE_LINE = (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<interface><requires lib="gtk+" version="3.24"/>'
        '<object class="GtkWindow" id="window"><child><object class=\'GtkBox\'  >'
        '<property name="label"> two  blanks </property>'
        '<property name="tooltip-text">first\n  second &amp; &#10;third</property>'
        '<property name="title"></property>'
        '<!-- kept --><child><object class="GtkComboBoxText"><items>'
        '<item translatable="yes">a &lt; b</item></items></object></child>'
        '</object></child></object></interface>'
    )
    LAID_OUT = (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<interface>\n'
        '  <requires lib="gtk+" version="3.24"/>\n'
        '  <object class="GtkWindow" id="window">\n'
        '    <child>\n'
        '      <object class=\'GtkBox\'  >\n'
        '        <property name="label"> two  blanks </property>\n'
        '        <property name="tooltip-text">first\n  second &amp; &#10;third</property>\n'
        '        <property name="title"></property>\n'
        '        <!-- kept -->\n'
        '        <child>\n'
        '          <object class="GtkComboBoxText">\n'
        '            <items>\n'
        '              <item translatable="yes">a &lt; b</item>\n'
        '            </items>\n'
        '          </object>\n'
        '        </child>\n'
        '      </object>\n'
        '    </child>\n'
        '  </object>\n'
        '</interface>\n'
    )

    def test_lays_out_by_depth_and_keeps_tags_and_text_byte_for_byte(self):
        self.assertEqual(format_ui.format_text(self.ONE_LINE), self.LAID_OUT)

    def test_laid_out_text_is_left_as_it_is(self):
        self.assertEqual(format_ui.format_text(self.LAID_OUT), self.LAID_OUT)

    def test_refuses_what_it_cannot_lay_out_without_changing_text(self):
        cases = {
            "mixed": '<interface><object class="GtkLabel">text<child/></object></interface>',
            "unclosed": '<interface><object class="GtkLabel"></interface>',
            "two roots": "<interface/><interface/>",
        }
        for name, text in cases.items():
            with self.subTest(case=name):
                with self.assertRaises(format_ui.FormatError):
                    format_ui.format_text(text)

    def test_check_names_the_file_and_changes_nothing(self):
        with tempfile.TemporaryDirectory() as folder:
            bad = os.path.join(folder, "OneLine.ui")
            good = os.path.join(folder, "LaidOut.ui")
            with open(bad, "w", encoding="utf-8", newline="") as f:
                f.write(self.ONE_LINE)
            with open(good, "w", encoding="utf-8", newline="") as f:
                f.write(self.LAID_OUT)
            run = subprocess.run([sys.executable, TOOL, "--check", folder],
                                 capture_output=True, text=True)
            self.assertEqual(run.returncode, 1, run.stderr)
            self.assertIn("OneLine.ui: not laid out one element per line", run.stderr)
            self.assertNotIn("LaidOut.ui", run.stderr)
            with open(bad, encoding="utf-8", newline="") as f:
                self.assertEqual(f.read(), self.ONE_LINE)

            run = subprocess.run([sys.executable, TOOL, bad], capture_output=True, text=True)
            self.assertEqual(run.returncode, 0, run.stderr)
            with open(bad, encoding="utf-8", newline="") as f:
                self.assertEqual(f.read(), self.LAID_OUT)
            run = subprocess.run([sys.executable, TOOL, "--check", folder],
                                 capture_output=True, text=True)
            self.assertEqual(run.returncode, 0, run.stderr)


if __name__ == "__main__":
    unittest.main()
