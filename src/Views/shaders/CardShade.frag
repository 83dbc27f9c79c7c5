#version 440
// A feed card's picture with its shade in one opaque pass: the dimming down to the text band,
// then the band darkening to its end. Without a picture (loading, failed) the shade is drawn
// over the card's colour, so that the text stays readable. Drawing the shade as its own blended
// layer over the picture costs every card a second pass over all its pixels.
layout(location = 0) in vec2 cardPoint; // 0..1 over the card
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    // Black over the picture above the band, and at the band's end.
    float dim;
    float bandEnd;
    // Where the band starts, as a fraction of the height.
    float bandTop;
    // The part of the texture shown (the picture cropped to fill, where it lies in the texture):
    // offset and size in texture coordinates.
    vec4 crop;
    // The card's colour, under a picture's transparent parts and alone while there is no picture.
    vec4 background;
    // 1 once the picture is there to draw, 0 before (or when it never comes).
    float pictureShown;
};

layout(binding = 1) uniform sampler2D source;

void main()
{
    vec4 picture = texture(source, crop.xy + cardPoint * crop.zw) * pictureShown;
    vec3 under = picture.rgb + background.rgb * (1.0 - picture.a);
    float t = clamp((cardPoint.y - bandTop) / max(1.0 - bandTop, 0.0001), 0.0, 1.0);
    float shade = cardPoint.y < bandTop ? dim : mix(dim, bandEnd, t);
    fragColor = vec4(under * (1.0 - shade), 1.0) * qt_Opacity;
}
