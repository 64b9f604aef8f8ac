// The product's own texts shown by the acknowledgements window.

export const PRODUCT_NAME = "Wrenfold";

export const credits: string[] = [
  "Wrenfold is made for stage managers: the script, its cues and the people who call them, in one place.",
  "Thanks to the stage managers, designers and operators who tried early versions in rehearsal rooms and told us what a calling script needs.",
  "Wrenfold is built on the work of many open-source projects; their licences are listed under \"JavaScript Libraries\" and \"Native Libraries\".",
];

// The agreement is the licence file packaged with the program, read at build time, so that the
// two never differ.
export { default as eulaText } from "../../../LICENSE.txt?raw";

export const privacyPolicy = `## Privacy Policy

Wrenfold keeps your work on your computer. This policy says what leaves it, and when.

### What Wrenfold stores

- **Show files** you save, where you choose to save them.
- **Settings** such as the theme, your user name and the list of recent files, in your user settings folder.
- **A log file** of what the program did, kept on your computer to help diagnose problems.

### What Wrenfold sends

- *Update checks*: when automatic updates are on, Wrenfold asks the update server whether a new version exists. The request carries the program's version and platform, nothing about your shows.
- *Collaboration*: when you host or join a live session, your show changes travel to the other people in that session over your local network only.
- *Show control*: OSC messages go only to the addresses you configure.

### Your choices

- Turn automatic updates off in the settings.
- Delete the settings folder to remove everything Wrenfold stored about you.

Questions about this policy: write to the support address named in the program's Help menu.
`;

export const pdfJsNotice = `pdf.js (Apache License 2.0)

Copyright Mozilla Foundation

Licensed under the Apache License, Version 2.0 (the "License"); you may not use this file
except in compliance with the License. You may obtain a copy of the License at

    http://www.apache.org/licenses/LICENSE-2.0

Unless required by applicable law or agreed to in writing, software distributed under the
License is distributed on an "AS IS" BASIS, WITHOUT WARRANTIES OR CONDITIONS OF ANY KIND,
either express or implied. See the License for the specific language governing permissions
and limitations under the License.`;
