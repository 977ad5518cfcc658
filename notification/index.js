// tollbeck's entry point: the prebuilt module for this platform from prebuilds/, or the one
// `npm install` built from source into build/Release when none fits.
module.exports = require('node-gyp-build')(__dirname);
